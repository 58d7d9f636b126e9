#include "copier/cli/cli_host.h"

#include <cstdio>
#include <utility>

#include "copier/core/copy_job.h"
#include "shared/cli/interrupt.h"

namespace copier::cli {

CliHost::CliHost(std::string source, std::string dest, std::string savePath)
    : source_(std::move(source)), dest_(std::move(dest)), savePath_(std::move(savePath)) {}

void CliHost::SetPanel3Highlighted(bool highlighted) {
    if (highlighted)
        phase_ = "collecting";
    Redraw();
}

void CliHost::SetPanel4Highlighted(bool highlighted) {
    if (highlighted)
        phase_ = filePhase_;
    else
        progress_.Clear();
}

void CliHost::SetPanel4Caption(const std::string& caption) {
    filePhase_ = caption == kPanel4ListCaption ? "listing" : "copying";
}

void CliHost::SetGaugeMaximum(int32_t maximum) {
    gaugeMaximum_ = maximum;
}

void CliHost::SetGaugePosition(int32_t position) {
    gaugePosition_ = position;
    Redraw();
}

void CliHost::ShowCounter(CounterId, int32_t) {}

void CliHost::SetStatusText(int panel, const std::string& text) {
    if (panel == 0) {
        status_ = text;
        Redraw();
    }
}

void CliHost::ShowBusyLabel(BusyLabel state) {
    if (state == BusyLabel::Loading)
        status_ = "loading the copy list";
    else if (state == BusyLabel::Saving)
        status_ = "saving the copy list";
    else
        progress_.Clear();
}

void CliHost::ProcessPendingMessages() {
    // Ctrl+C acts as the abort command does: the job stops at its next test point and still
    // writes its settings and saves the list.
    if (job_ && shared::cli::InterruptRequested() && !job_->AbortRequested())
        job_->RequestAbort();
}

void CliHost::ShowAllocationError() {
    Message(std::string("mirvane-cli: ") + kAllocationErrorText + " (out of memory)");
}

void CliHost::ReportCopyFailures(const CopyFailureList&) {
    // The failures are printed with the counters at the end of the run.
}

void CliHost::Message(const std::string& text) {
    progress_.Clear();
    std::fprintf(stderr, "%s\n", text.c_str());
}

void CliHost::Redraw() {
    progress_.Update(phase_, gaugePosition_, gaugeMaximum_, status_);
}

} // namespace copier::cli
