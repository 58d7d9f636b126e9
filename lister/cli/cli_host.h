// The list job's window, seen from a terminal: messages go to standard error, progress shows on
// standard error when it is a terminal, Ctrl+C becomes the abort command, and the run folder is
// written to the INI file as the window would write it.
#pragma once

#include <array>
#include <string>

#include "lister/core/list_host.h"
#include "shared/cli/terminal_progress.h"
#include "shared/profile.h"

namespace lister {
class ListJob;
}

namespace lister::cli {

class CliHost : public ListHost {
public:
    CliHost(std::string folder, shared::TProfile& profile)
        : folder_(std::move(folder)), profile_(profile) {}

    // The job whose abort Ctrl+C requests.
    void AttachJob(ListJob* job) { job_ = job; }
    int64_t MessagesShown() const { return messagesShown_; }

    void SetStatusTexts(const std::array<std::string, 4>& texts) override;
    void SetCaption(const std::string&) override {}
    void ShowPreview(const RgbImage&) override {}
    void SetGauge(int64_t position, int64_t maximum) override;
    void SetAbortEnabled(bool) override {}
    void ProcessPendingMessages() override;
    std::string CurrentFolder() override { return folder_; }
    void SetCurrentFolder(const std::string& folder) override { folder_ = folder; }
    void ShowMessage(const std::string& text) override;
    void RecordRunFolder(const std::string& folder) override;

private:
    void PassOnInterrupt();

    std::string folder_;
    shared::TProfile& profile_;
    ListJob* job_ = nullptr;
    shared::cli::TerminalProgress progress_;
    std::string fileName_;
    int64_t messagesShown_ = 0;
};

} // namespace lister::cli
