// A ListHost that records what the job reports, so tests can check the order of events, and that
// can press the abort button at a chosen point. Like the window it holds the settings file the
// job is given (here in a temporary folder of its own); each RunDir the job writes there is
// noted at the host's next call, so the run folders take their place in the order of events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lister/core/list_host.h"
#include "lister/core/list_settings.h"
#include "shared/profile.h"
#include "tests/support/temp_folder.h"

namespace listertest {

inline std::string NoticeKindName(lister::ListNoticeKind kind) {
    switch (kind) {
    case lister::ListNoticeKind::TooFewLevels:
        return "too-few-levels";
    case lister::ListNoticeKind::TooFewLevelsWithReducedImages:
        return "too-few-levels-reduced";
    case lister::ListNoticeKind::ContinuousRunEnded:
        return "run-ended";
    case lister::ListNoticeKind::ReducedImageNotSaved:
        return "not-saved";
    case lister::ListNoticeKind::PageNotSaved:
        return "page-not-saved";
    case lister::ListNoticeKind::ReducedImagesOverSources:
        return "reduced-over-sources";
    case lister::ListNoticeKind::MaxPixelUnusable:
        return "max-pixel-unusable";
    case lister::ListNoticeKind::ContinuousRunMetListedFolder:
        return "met-listed-folder";
    case lister::ListNoticeKind::PageFileNotOurs:
        return "page-file-not-ours";
    }
    return "?";
}

class RecordingHost : public lister::ListHost {
public:
    explicit RecordingHost(std::string folder = {}) : folder_(std::move(folder)) {
        profile.SetFileName(iniFolder_ / "ondrel.INI");
    }

    void RunStarted() override { Log("run started"); }
    void RunFinished() override { Log("run finished"); }
    void ImageListed(const lister::ListedImage& image) override {
        images.push_back(image);
        Log("image " + image.name + " " + std::to_string(image.width) + " " +
            std::to_string(image.height) + " " + std::to_string(image.fileSize));
    }
    void PreviewChanged(const image::RgbImage& image) override {
        previews.push_back(image);
        Log("preview " + std::to_string(image.width) + "x" + std::to_string(image.height));
    }
    void Progress(int64_t position, int64_t maximum) override {
        Log("progress " + std::to_string(position) + "/" + std::to_string(maximum));
    }
    void ProcessPendingMessages() override {
        NoteRunDir();
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    std::string CurrentFolder() override {
        NoteRunDir();
        return folder_;
    }
    void SetCurrentFolder(const std::string& folder) override {
        folder_ = folder;
        Log("folder " + folder);
    }
    void Noticed(const lister::ListNotice& notice) override {
        notices.push_back(notice);
        Log("notice " + NoticeKindName(notice.kind) + " " + notice.path);
    }

    // The settings file the job under test is given.
    shared::TProfile profile;

    std::vector<std::string> events;
    std::vector<lister::ListNotice> notices;
    // Each RunDir the job wrote, in order.
    std::vector<std::string> runFolders;
    std::vector<lister::ListedImage> images;
    std::vector<image::RgbImage> previews;
    int pumps = 0;
    // Called on every pump with the count so far (for example to request an abort).
    std::function<void(int)> onPump;

private:
    void NoteRunDir() {
        shared::TProfile reader;
        reader.SetFileName(profile.FileName());
        const std::string runDir = lister::ReadRunDir(reader);
        if (runDir == runDir_)
            return;
        runDir_ = runDir;
        runFolders.push_back(runDir);
        events.push_back("rundir " + runDir);
    }
    void Log(std::string event) {
        NoteRunDir();
        events.push_back(std::move(event));
    }

    testsupport::TempFolder iniFolder_;
    std::string folder_;
    std::string runDir_;
};

} // namespace listertest
