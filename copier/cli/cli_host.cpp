/*
 * Shows the copy job's callbacks as a progress line and as messages on standard error, and passes
 * Ctrl+C on to the job. The callbacks store the phase label, the folder or file in hand and the
 * position, and Redraw draws the whole line from that shared state. Lasting text goes through
 * Message, which clears the progress line first. The job has to be handed over with SetJob before
 * an interrupt can reach it; until then the poll does nothing.
 */
#include "copier/cli/cli_host.h"

#include <cstdio>
#include <string>
#include <utility>

#include "copier/core/copy_job.h"
#include "shared/cli/escaped_text.h"
#include "shared/cli/interrupt.h"

namespace copier::cli {

namespace {

// The labels are string literals, so phase_ can keep the bare pointer for as long as it likes.
const char* PhaseLabel(CopyPhase phase) {
    switch (phase) {
    case CopyPhase::CollectingFolders:
        return "collecting";
    case CopyPhase::CopyingFiles:
        return "copying";
    case CopyPhase::ListingFiles:
        return "listing";
    }
    // Reached by a value outside the enumeration; the progress line then has an empty label.
    return "";
}

} // namespace

CliHost::CliHost(std::string source, std::string dest, std::string savePath)
    : source_(std::move(source)), dest_(std::move(dest)), savePath_(std::move(savePath)) {}

void CliHost::PhaseStarted(CopyPhase phase) {
    phase_ = PhaseLabel(phase);
    // The file phase is drawn with its first progress figures; collecting has no others.
    if (phase == CopyPhase::CollectingFolders)
        Redraw();
}

// After collecting, the line stays up for the phase that follows. After the other phases it is
// removed, so later output starts on an empty line.
void CliHost::PhaseEnded(CopyPhase phase) {
    if (phase == CopyPhase::CollectingFolders)
        Redraw();
    else
        progress_.Clear();
}

void CliHost::FolderGathered(const std::string& folder) {
    status_ = folder;
    Redraw();
}

void CliHost::SourceOwnFilesLeft(int64_t count) {
    Message("mirvane-cli: " + std::to_string(count) + (count == 1 ? " file lies" : " files lie") +
            " directly in " + source_ + " and " + (count == 1 ? "was" : "were") +
            " not looked at: only the folders below the source folder are collected");
}

void CliHost::FileStarted(const std::string& source) {
    status_ = source;
    Redraw();
}

// Both figures are kept, so a redraw for a new file name still shows the last known position.
void CliHost::Progress(int32_t position, int32_t maximum) {
    progressPosition_ = position;
    progressMaximum_ = maximum;
    Redraw();
}

void CliHost::CopyListLinesNotEntries(const std::string& path, std::size_t count) {
    Message("mirvane-cli: " + shared::cli::EscapeControlBytes(path) + ": " + std::to_string(count) +
            (count == 1 ? " line is" : " lines are") + " not copy-list entries");
}

// Any value but Loading and Saving takes the line away.
void CliHost::CopyListBusy(CopyListWork work) {
    if (work == CopyListWork::Loading)
        status_ = "loading the copy list";
    else if (work == CopyListWork::Saving)
        status_ = "saving the copy list";
    else
        progress_.Clear();
}

void CliHost::SourceHintsIgnored(const std::string& path) {
    Message("mirvane-cli: the hint file " + shared::cli::EscapeControlBytes(path) +
            " is damaged; it is ignored (every file is read) and written anew by the next job");
}

void CliHost::SourceHintsNotSaved(const std::string& path) {
    Message("mirvane-cli: cannot write the hint file " + shared::cli::EscapeControlBytes(path) +
            "; the next job reads every file again");
}

// Polled by the job, so the request is made from ordinary code and not from within a signal
// handler. The AbortRequested test keeps later polls from repeating it, since the interrupt flag
// can stay set.
void CliHost::ProcessPendingMessages() {
    // Ctrl+C acts as the abort command does: the job stops at its next test point and still
    // writes its settings and saves the list.
    if (job_ && shared::cli::InterruptRequested() && !job_->AbortRequested())
        job_->RequestAbort();
}

void CliHost::AllocationFailed() {
    Message("mirvane-cli: out of memory");
}

// Each notice says what is lost for the look-alike check. The count is used for damaged lines
// alone; the path is escaped once for all the cases, so control bytes in a name do not reach the
// terminal.
void CliHost::LookAlikeFileProblem(const std::string& path, LookAlikeFileNotice notice,
                                   std::size_t count) {
    const std::string name = shared::cli::EscapeControlBytes(path);
    switch (notice) {
    case LookAlikeFileNotice::Missing:
        Message("mirvane-cli: " + name +
                " is missing: look-alikes of the pictures the copy list held before are not "
                "found (mirvane-cli fingerprint --load LIST DEST makes it again)");
        break;
    case LookAlikeFileNotice::NotFingerprints:
        Message("mirvane-cli: " + name +
                " is not a fingerprint file: it is not read and not written over, and "
                "look-alikes of the pictures the copy list held before are not found");
        break;
    case LookAlikeFileNotice::CannotRead:
        Message("mirvane-cli: cannot read " + name +
                ": look-alikes of the pictures it holds are not found");
        break;
    case LookAlikeFileNotice::DamagedLines:
        Message("mirvane-cli: " + name + ": " + std::to_string(count) +
                (count == 1 ? " line is" : " lines are") +
                " damaged and left out: look-alikes of those pictures are not found");
        break;
    case LookAlikeFileNotice::CannotSave:
        Message("mirvane-cli: cannot save the fingerprints " + name +
                " (the copy list is saved; its journal keeps them for the next run)");
        break;
    case LookAlikeFileNotice::JournalFailed:
        Message("mirvane-cli: cannot write the fingerprint journal " + name +
                ": a run killed before the list is saved would lose this run's fingerprints");
        break;
    }
}

// Without the clearing, the text would be appended to the progress line still standing on the
// terminal.
void CliHost::Message(const std::string& text) {
    progress_.Clear();
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Passes the complete state each time, so a callback needs to change just its own part before
// calling this.
void CliHost::Redraw() {
    progress_.Update(phase_, progressPosition_, progressMaximum_, status_);
}

} // namespace copier::cli
