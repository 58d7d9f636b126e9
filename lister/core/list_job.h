// The list job: one folder pass, two passes with reduced images, or a walk over consecutive
// numbered folders, writing a list page per pass. It runs on the caller's thread and reaches its
// window only through ListHost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lister/core/list_host.h"
#include "lister/core/list_settings.h"
#include "lister/core/page_writer.h"
#include "lister/core/reduced_image.h"

namespace lister {

// How a run ended. A front end maps this to its own display or exit status.
enum class ListRunResult {
    Completed,          // single-folder run finished
    ContinuousRunEnded, // continuous run reached its first missing folder (message shown)
    Aborted,            // ended at an abort test point; the partial page was saved
    TooFewLevels,       // continuous run from a path too shallow (message shown, nothing written)
    FolderNotOpened,    // single-folder run on a folder that does not exist (nothing written)
    AlreadyRunning,     // refused: a run is in progress in this job
};

// The texts the job shows through ListHost::ShowMessage.
inline constexpr char kTooFewLevelsReducedMessage[] =
    "ﾊﾟｽの階層が少な過ぎます.\n2階層以上深く設定して下さい.";
inline constexpr char kTooFewLevelsMessage[] = "ﾊﾟｽの階層が少な過ぎます.";
// printf format with the first missing folder.
inline constexpr char kContinuousEndFormat[] =
    "5桁数値ﾊﾟｽが見つかりませんでした.\n%s\n連続作成を終了します.";
// printf format with the reduced file's path.
inline constexpr char kSaveFailedFormat[] = "保存に失敗しました.\n%s";

// What one folder pass did.
struct PassResult {
    int64_t entries = 0; // ordinary files listed
    int64_t images = 0;  // cells written
    bool folderOpened = false;
    bool pageSaved = false;
    std::string pagePath;
};

class ListJob {
public:
    explicit ListJob(ListHost& host, ListSettings settings = {});
    ~ListJob();
    ListJob(const ListJob&) = delete;
    ListJob& operator=(const ListJob&) = delete;

    // The settings the next run uses (the window's copy after loading or the dialog).
    ListSettings& Settings() { return settings_; }
    const ListSettings& Settings() const { return settings_; }

    // Runs the job on the host's current folder: the continuous walk with ContinueMaked, the
    // single-folder run otherwise. Refused (AlreadyRunning) while a run is in progress, which
    // happens when a start command arrives through the message pump during a run.
    ListRunResult RunListJob();
    // Sets AbortRequested; the run sees it at its next test point.
    void RequestAbort() { AbortRequested_ = true; }
    bool Running() const { return running_; }
    bool AbortRequested() const { return AbortRequested_; }

    // One folder pass over the host's current folder (clears AbortRequested first).
    PassResult ListFolder(bool reduced, int32_t columns, int32_t limit);

    const RgbImage& Preview() const { return maker_.Preview(); }
    // Passes run and reduced files that failed to save since construction (for summaries).
    int64_t PassesRun() const { return passesRun_; }
    int64_t SaveFailures() const { return saveFailures_; }

private:
    ListRunResult SingleFolderRun();
    ListRunResult ContinuousRun();
    void MakeReduced(int32_t kind, const std::string& sourcePath, int64_t width, int64_t height,
                     const std::string& targetPath);

    ListHost& host_;
    ListSettings settings_;
    ReducedImageMaker maker_;
    PageRunState state_;
    ListPageWriter writer_;
    bool AbortRequested_ = false;
    bool running_ = false;
    int64_t passesRun_ = 0;
    int64_t saveFailures_ = 0;
};

} // namespace lister
