// The copy job's window, as a terminal: progress on standard error (only when it is a terminal),
// Ctrl+C turned into the abort command at the job's next test point, the two folders from the
// command line, and the --save path as the answer to the save offer.
#pragma once

#include <string>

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

    void SetPanel3Highlighted(bool highlighted) override;
    void SetPanel4Highlighted(bool highlighted) override;
    void SetPanel4Caption(const std::string& caption) override;
    void SetGaugeMaximum(int32_t maximum) override;
    void SetGaugePosition(int32_t position) override;
    void ShowCounter(CounterId counter, int32_t value) override;
    void SetStatusText(int panel, const std::string& text) override;
    void ShowBusyLabel(BusyLabel state) override;
    void ProcessPendingMessages() override;
    std::string SourceFolder() override { return source_; }
    std::string DestFolder() override { return dest_; }
    void RereadDestFolderList() override {}
    void ShowAllocationError() override;
    std::string AskSaveCopyListPath() override { return savePath_; }
    void ReportCopyFailures(const CopyFailureList& failures) override;

    // Prints a line on standard error, clearing the progress line first.
    void Message(const std::string& text);

private:
    void Redraw();

    std::string source_;
    std::string dest_;
    std::string savePath_;
    CopyJob* job_ = nullptr;
    shared::cli::TerminalProgress progress_;
    std::string phase_;     // what the progress line is labelled with
    std::string filePhase_; // "copying" or "listing", from Panel4's caption
    std::string status_;
    int32_t gaugeMaximum_ = 0;
    int32_t gaugePosition_ = 0;
};

} // namespace copier::cli
