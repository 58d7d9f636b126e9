// The copy job's host on a terminal: progress on standard error (only when it is a terminal),
// Ctrl+C turned into the abort command at the job's next test point, the two folders from the
// command line, and the --save path as the answer to the save offer.
#pragma once

#include <string>
#include <vector>

#include "copier/core/copy_host.h"
#include "shared/cli/terminal_progress.h"

namespace copier {
class CopyJob;
}

namespace copier::cli {

class CliHost : public CopyHost {
public:
    CliHost(std::string source, std::string dest, std::string savePath);
    void SetJob(CopyJob* job) { job_ = job; }

    // The progress line is labelled with each phase as it starts.
    void JobStarted(CopyPhase) override {}
    void PhaseStarted(CopyPhase phase) override;
    void PhaseEnded(CopyPhase phase) override;
    void SourceWalkStarted() override {}
    void FolderGathered(const std::string& folder) override;
    // A line on standard error: the files of the source folder itself are not copied.
    void SourceOwnFilesLeft(int64_t count) override;
    void FileStarted(const std::string& source) override;
    void FileTargetChosen(const std::string&) override {}
    void CountersChanged(const CopyCounters&) override {}
    void Progress(int32_t position, int32_t maximum) override;
    void CopyListBusy(CopyListWork work) override;
    void CopyListLinesNotEntries(const std::string& path, std::size_t count) override;
    void SourceHintsIgnored(const std::string& path) override;
    void SourceHintsNotSaved(const std::string& path) override;
    void ProcessPendingMessages() override;
    std::string SourceFolder() override { return source_; }
    std::string DestFolder() override { return dest_; }
    void DestFolderMade(const std::string&) override {}
    void AllocationFailed() override;
    std::string AskSaveCopyListPath() override { return savePath_; }
    // The failures are printed with the counters at the end of the run.
    void CopyFailures(const CopyFailureList&) override {}
    // Look-alikes are printed with the counters at the end of the run.
    void LookAlikeFound(const LookAlikeReport& report) override { lookAlikes_.push_back(report); }
    // A line on standard error: what was lost and what to do.
    void LookAlikeFileProblem(const std::string& path, LookAlikeFileNotice notice,
                              std::size_t count) override;
    const std::vector<LookAlikeReport>& LookAlikes() const { return lookAlikes_; }

    // Prints a line on standard error, clearing the progress line first.
    void Message(const std::string& text);

private:
    void Redraw();

    std::string source_;
    std::string dest_;
    std::string savePath_;
    CopyJob* job_ = nullptr;
    shared::cli::TerminalProgress progress_;
    const char* phase_ = ""; // what the progress line is labelled with
    std::string status_;     // the folder or file in hand, or the copy-list file work
    int32_t progressMaximum_ = 0;
    int32_t progressPosition_ = 0;
    std::vector<LookAlikeReport> lookAlikes_;
};

} // namespace copier::cli
