// The list job: one folder pass, two passes with reduced images, or a walk over consecutive
// numbered folders, writing a list page per pass. It runs on the caller's thread, reports to the
// program around it only through ListHost and writes its own settings key through the profile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lister/core/list_host.h"
#include "lister/core/list_settings.h"
#include "lister/core/modern_page.h"
#include "lister/core/page_writer.h"
#include "lister/core/reduce_pool.h"

namespace shared {
class TProfile;
struct FolderEntry;
} // namespace shared

namespace lister {

// How a run ended. A front end maps this to its own display or exit status.
enum class ListRunResult {
    Completed,          // single-folder run finished
    ContinuousRunEnded, // continuous run reached its first missing folder (notice given)
    Aborted,            // ended at an abort test point; the partial page was saved
    TooFewLevels,       // continuous run from a path too shallow (notice given, nothing written)
    FolderNotOpened,    // single-folder run on a folder that does not exist (nothing written)
    AlreadyRunning,     // refused: a run is in progress in this job
    // Refused: the reduced images of a folder that is its own parent would replace their sources
    // (notice given; nothing written for that folder, a walk keeps the pages made before it).
    ReducedImagesOverSources,
    // Refused before anything was written: a run with reduced images whose MaxPixel no reduced
    // image can have (notice given).
    MaxPixelUnusable,
};

// The limits a reduced image's longest side can have: MaxPixel outside them makes no reduced
// image at all (0 and below give none, a side above libjpeg's largest cannot be encoded).
inline constexpr int32_t kSmallestReducedLimit = 1;
inline constexpr int32_t kLargestReducedLimit = 65500;

// What one folder pass did.
struct PassResult {
    int64_t entries = 0; // ordinary files listed
    int64_t images = 0;  // cells written
    bool folderOpened = false;
    bool pageSaved = false;
    std::string pagePath;
    // With PageStyle 1: the folder's card for a continuous run's folder index.
    std::optional<FolderCard> card;
};

// What a run did not write. The run goes on past each (with a notice); a front end reads this
// when the run is over to tell the user once, or to end with a failure status.
struct RunFailures {
    int64_t pagesNotSaved = 0;     // pages not written, for any reason
    std::string firstPageNotSaved; // the path of the first of them
    // Reduced images not made or not put in place, for any reason but an abort.
    int64_t reducedImagesNotSaved = 0;

    // The notices of things not written, one group per kind and reason, in the order their
    // first notice came: the first notice of each, and how many there were.
    struct Group {
        ListNotice first;
        int64_t count = 0;
    };
    std::vector<Group> groups;

    bool Any() const { return pagesNotSaved > 0 || reducedImagesNotSaved > 0; }
};

// True when a pass with reduced images over `folder` would write each reduced file over its own
// source: the folder the reduced files go to (the listed folder's parent) is the listed folder
// itself, by its name (the root folder: its parent joins names as the root does) or on disk (a
// link that leads back to the folder it lies in).
bool ReducedFilesReplaceSources(const std::string& folder);

class ListJob {
public:
    // `profile` names the settings file (its file name set by the caller); a continuous run
    // records there each folder it takes up (RunDir), so that the next start opens there.
    ListJob(ListHost& host, shared::TProfile& profile, ListSettings settings = {});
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

    // The last reduced image drawn (what the window's preview shows).
    const image::RgbImage& Preview() const { return *preview_; }
    // Passes run and reduced files that failed to save since construction (for summaries).
    int64_t PassesRun() const { return passesRun_; }
    int64_t SaveFailures() const { return saveFailures_; }
    // What the last run could not save (cleared when a run starts).
    const RunFailures& LastRunFailures() const { return lastRunFailures_; }

private:
    ListRunResult SingleFolderRun();
    ListRunResult ContinuousRun();
    // Makes the folder current and records it as the run folder.
    void TakeUpFolder(const std::string& folder);
    // Tells the host that a page or reduced image was not written and counts it for the run.
    void NotWritten(const ListNotice& notice);

    // One folder entry as the pass sees it: probed once, ahead of its cell on a reduced pass.
    struct PlannedEntry {
        bool probed = false;
        ImageEntry entry; // Probe.kind NotAnImage: not listed
    };
    void ProbeEntry(const shared::FolderEntry& file, const std::string& folder,
                    PlannedEntry& planned) const;
    // Saves the page of a pass to result.pagePath, unless its name is refused: a name that is no
    // name of a file in the page's folder, or the name of an image the pass lists (`entries`,
    // with what was probed of them in `planned`, in `folder`).
    void SavePassPage(const std::string& pageText, PassResult& result,
                      const std::vector<shared::FolderEntry>& entries,
                      std::vector<PlannedEntry>& planned, const std::string& folder);
    // Probes the entries from the next one not yet planned, through `current` at least and
    // further while the pool has room, and hands their reduced images to the pool.
    void PlanAhead(const std::vector<shared::FolderEntry>& files, const std::string& folder,
                   int32_t limit, int64_t current, std::vector<PlannedEntry>& planned);
    // Serves the page writer's request: waits for the pool's next outcome (letting the host
    // handle its messages meanwhile), puts its file in place and reports it.
    void MakeReduced(const std::string& targetPath);
    ReduceOutcome AwaitReduced();

    ListHost& host_;
    shared::TProfile& profile_;
    ListSettings settings_;
    std::shared_ptr<const image::RgbImage> preview_;
    // The workers of the reduced pass in progress (none between passes).
    std::unique_ptr<ReducePool> pool_;
    // The last reduced image was not made because the job was aborted: its cell is left out.
    bool reducedAborted_ = false;
    int64_t nextPlanned_ = 0; // the first entry of the pass not yet planned
    int reduceWorkers_ = 1;
    PageRunState state_;
    ListPageWriter writer_;
    bool AbortRequested_ = false;
    bool running_ = false;
    int64_t passesRun_ = 0;
    int64_t saveFailures_ = 0;
    RunFailures lastRunFailures_;
};

} // namespace lister
