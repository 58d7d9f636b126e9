#include "lister/cli/cli_host.h"

#include <cstdio>

#include "lister/core/list_job.h"
#include "lister/core/list_settings.h"
#include "shared/cli/interrupt.h"

namespace lister::cli {

void CliHost::PassOnInterrupt() {
    if (job_ != nullptr && shared::cli::InterruptRequested())
        job_->RequestAbort();
}

void CliHost::SetStatusTexts(const std::array<std::string, 4>& texts) {
    fileName_ = texts[0];
}

void CliHost::SetGauge(int64_t position, int64_t maximum) {
    progress_.Update(folder_, position, maximum, fileName_);
    // Also seen here so that a continuous run over folders without files stops after the pass.
    PassOnInterrupt();
}

void CliHost::ProcessPendingMessages() {
    PassOnInterrupt();
}

void CliHost::ShowMessage(const std::string& text) {
    progress_.Clear();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    ++messagesShown_;
}

void CliHost::RecordRunFolder(const std::string& folder) {
    RecordRunDir(profile_, folder);
}

} // namespace lister::cli
