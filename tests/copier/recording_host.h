// A CopyHost for tests: records every report of the job as a line of text, answers the folder and
// save questions from its fields, and runs a test's callback in the message pump (where the GUI
// would handle the abort command).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "copier/core/copy_host.h"

namespace copiertest {

// A counters report as RecordingHost records it: "counters" and every reported counter as
// Name=value, in the order they are shown.
inline std::string CountersEvent(const copier::CopyCounters& counters) {
    std::string line = "counters";
    for (const copier::CounterInfo& counter : copier::ShownCounters())
        line += std::string(" ") + counter.name + "=" + std::to_string(counters.*(counter.field));
    return line;
}

// The same line from the seven values in that order.
inline std::string CountersEvent(int32_t copyList, int32_t scan, int32_t copy, int32_t notCopied,
                                 int32_t outOfSize, int32_t errorSize, int32_t skip) {
    copier::CopyCounters counters;
    counters.CopyListCount = copyList;
    counters.ScanCount = scan;
    counters.CopyCount = copy;
    counters.NotCopiedCount = notCopied;
    counters.OutOfSizeCount = outOfSize;
    counters.ErrorSizeCount = errorSize;
    counters.SkipCount = skip;
    return CountersEvent(counters);
}

inline const char* PhaseName(copier::CopyPhase phase) {
    switch (phase) {
    case copier::CopyPhase::CollectingFolders:
        return "collecting";
    case copier::CopyPhase::CopyingFiles:
        return "copying";
    case copier::CopyPhase::ListingFiles:
        return "listing";
    }
    return "?";
}

class RecordingHost : public copier::CopyHost {
public:
    std::string source;
    std::string dest;
    std::string saveAnswer;          // "" cancels the save offer
    std::function<void()> onPump;    // runs inside ProcessPendingMessages
    std::vector<std::string> events; // "phase start collecting", "folder /src/a", ...
    int pumps = 0;
    std::vector<std::string> foldersMade;
    int allocationFailures = 0;
    int saveOffers = 0;
    copier::CopyFailureList reported;
    bool failuresReported = false;

    void JobStarted(copier::CopyPhase filePhase) override {
        events.push_back(std::string("job ") + PhaseName(filePhase));
    }
    void PhaseStarted(copier::CopyPhase phase) override {
        events.push_back(std::string("phase start ") + PhaseName(phase));
    }
    void PhaseEnded(copier::CopyPhase phase) override {
        events.push_back(std::string("phase end ") + PhaseName(phase));
    }
    void SourceWalkStarted() override { events.push_back("walk started"); }
    void FolderGathered(const std::string& folder) override {
        events.push_back("folder " + folder);
    }
    void FileStarted(const std::string& path) override { events.push_back("file " + path); }
    void FileTargetChosen(const std::string& target) override {
        events.push_back("target " + target);
    }
    void CountersChanged(const copier::CopyCounters& counters) override {
        events.push_back(CountersEvent(counters));
    }
    void Progress(int32_t position, int32_t maximum) override {
        events.push_back("progress " + std::to_string(position) + " of " + std::to_string(maximum));
    }
    void CopyListBusy(copier::CopyListWork work) override {
        events.push_back(work == copier::CopyListWork::Loading  ? "list loading"
                         : work == copier::CopyListWork::Saving ? "list saving"
                                                                : "list idle");
    }
    void SourceHintsIgnored(const std::string& path) override {
        events.push_back("hints ignored " + path);
    }
    void SourceHintsNotSaved(const std::string& path) override {
        events.push_back("hints not saved " + path);
    }
    void ProcessPendingMessages() override {
        ++pumps;
        if (onPump)
            onPump();
    }
    std::string SourceFolder() override { return source; }
    std::string DestFolder() override { return dest; }
    void DestFolderMade(const std::string& folder) override { foldersMade.push_back(folder); }
    void AllocationFailed() override { ++allocationFailures; }
    std::string AskSaveCopyListPath() override {
        ++saveOffers;
        events.push_back("save offer");
        return saveAnswer;
    }
    void CopyFailures(const copier::CopyFailureList& failures) override {
        reported = failures;
        failuresReported = true;
        events.push_back("failures " + std::to_string(failures.Count()));
    }

    // The events that start with one of `prefixes`, in order.
    std::vector<std::string> EventsStartingWith(std::initializer_list<std::string> prefixes) const {
        std::vector<std::string> found;
        for (const std::string& e : events)
            for (const std::string& prefix : prefixes)
                if (e.rfind(prefix, 0) == 0) {
                    found.push_back(e);
                    break;
                }
        return found;
    }
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const {
        return EventsStartingWith({prefix});
    }
};

} // namespace copiertest
