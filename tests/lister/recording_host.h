// A ListHost that records what the job shows, so tests can check the order of events, and that
// can press the abort button at a chosen point.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lister/core/list_host.h"

namespace listertest {

class RecordingHost : public lister::ListHost {
public:
    explicit RecordingHost(std::string folder = {}) : folder_(std::move(folder)) {}

    void SetStatusTexts(const std::array<std::string, 4>& texts) override {
        status = texts;
        Log("status " + texts[0] + " " + texts[1] + " " + texts[2] + " " + texts[3]);
    }
    void SetCaption(const std::string& text) override { Log("caption " + text); }
    void ShowPreview(const lister::RgbImage& image) override {
        previews.push_back(image);
        Log("preview " + std::to_string(image.width) + "x" + std::to_string(image.height));
    }
    void SetGauge(int64_t position, int64_t maximum) override {
        Log("gauge " + std::to_string(position) + "/" + std::to_string(maximum));
    }
    void SetAbortEnabled(bool enabled) override { Log(enabled ? "abort on" : "abort off"); }
    void ProcessPendingMessages() override {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    std::string CurrentFolder() override { return folder_; }
    void SetCurrentFolder(const std::string& folder) override {
        folder_ = folder;
        Log("folder " + folder);
    }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        Log("message " + text);
    }
    void RecordRunFolder(const std::string& folder) override {
        runFolders.push_back(folder);
        Log("rundir " + folder);
    }

    std::vector<std::string> events;
    std::vector<std::string> messages;
    std::vector<std::string> runFolders;
    std::vector<lister::RgbImage> previews;
    std::array<std::string, 4> status;
    int pumps = 0;
    // Called on every pump with the count so far (for example to request an abort).
    std::function<void(int)> onPump;

private:
    void Log(std::string event) { events.push_back(std::move(event)); }
    std::string folder_;
};

} // namespace listertest
