// A CopyHost for tests: records every display change as a line of text, answers the folder and
// save questions from its fields, and runs a test's callback in the message pump (where the GUI
// would handle the abort command).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "copier/core/copy_host.h"

namespace copiertest {

class RecordingHost : public copier::CopyHost {
public:
    std::string source;
    std::string dest;
    std::string saveAnswer;          // "" cancels the save offer
    std::function<void()> onPump;    // runs inside ProcessPendingMessages
    std::vector<std::string> events; // "panel3 on", "counter ScanCount 5", ...
    int pumps = 0;
    int rereads = 0;
    int allocationErrors = 0;
    int saveOffers = 0;
    copier::CopyFailureList reported;
    bool failuresReported = false;

    void SetPanel3Highlighted(bool on) override {
        events.push_back(on ? "panel3 on" : "panel3 off");
    }
    void SetPanel4Highlighted(bool on) override {
        events.push_back(on ? "panel4 on" : "panel4 off");
    }
    void SetPanel4Caption(const std::string& caption) override {
        events.push_back("panel4 caption " + caption);
    }
    void SetGaugeMaximum(int32_t maximum) override {
        events.push_back("gauge max " + std::to_string(maximum));
    }
    void SetGaugePosition(int32_t position) override {
        events.push_back("gauge " + std::to_string(position));
    }
    void ShowCounter(copier::CounterId id, int32_t value) override {
        events.push_back(std::string("counter ") +
                         copier::ShownCounters()[static_cast<std::size_t>(id)].name + " " +
                         std::to_string(value));
    }
    void SetStatusText(int panel, const std::string& text) override {
        events.push_back("status" + std::to_string(panel) + " " + text);
    }
    void ShowBusyLabel(copier::BusyLabel state) override {
        events.push_back(state == copier::BusyLabel::Loading  ? "busy loading"
                         : state == copier::BusyLabel::Saving ? "busy saving"
                                                              : "busy hidden");
    }
    void ProcessPendingMessages() override {
        ++pumps;
        if (onPump)
            onPump();
    }
    std::string SourceFolder() override { return source; }
    std::string DestFolder() override { return dest; }
    void RereadDestFolderList() override { ++rereads; }
    void ShowAllocationError() override { ++allocationErrors; }
    std::string AskSaveCopyListPath() override {
        ++saveOffers;
        events.push_back("save offer");
        return saveAnswer;
    }
    void ReportCopyFailures(const copier::CopyFailureList& failures) override {
        reported = failures;
        failuresReported = true;
        events.push_back("failures " + std::to_string(failures.Count()));
    }

    // The events that start with `prefix`, in order.
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        return found;
    }
};

} // namespace copiertest
