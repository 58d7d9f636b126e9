#include "lister/cli/cli_host.h"

#include <cstdio>

#include "lister/core/list_job.h"
#include "shared/cli/interrupt.h"

namespace lister::cli {

namespace {

// The line standard error gets for a notice (without the line end).
std::string NoticeMessage(const ListNotice& notice) {
    switch (notice.kind) {
    case ListNoticeKind::TooFewLevels:
        return "ondrel-cli: too few folder levels for a continuous run: " + notice.path;
    case ListNoticeKind::TooFewLevelsWithReducedImages:
        return "ondrel-cli: too few folder levels for a continuous run with reduced images (the "
               "folder must lie at least two levels deep): " +
               notice.path;
    case ListNoticeKind::ContinuousRunEnded:
        return "ondrel-cli: numbered folder not found, the continuous run ends: " + notice.path;
    case ListNoticeKind::ReducedImageNotSaved:
        return "ondrel-cli: could not save the reduced image: " + notice.path;
    case ListNoticeKind::PageNotSaved:
        return "ondrel-cli: could not save the list page: " + notice.path;
    case ListNoticeKind::ReducedImagesOverSources:
        return "ondrel-cli: no reduced images in a folder that is its own parent (each would "
               "replace its source image): " +
               notice.path;
    case ListNoticeKind::PageFileNotOurs:
        return "ondrel-cli: left a file Ondrel did not make (the page carries its own copy): " +
               notice.path;
    }
    return "ondrel-cli: " + notice.path;
}

} // namespace

void CliHost::PassOnInterrupt() {
    if (job_ != nullptr && shared::cli::InterruptRequested())
        job_->RequestAbort();
}

void CliHost::Progress(int64_t position, int64_t maximum) {
    progress_.Update(folder_, position, maximum, fileName_);
    // Also seen here so that a continuous run over folders without files stops after the pass.
    PassOnInterrupt();
}

void CliHost::ProcessPendingMessages() {
    PassOnInterrupt();
}

void CliHost::Noticed(const ListNotice& notice) {
    progress_.Clear();
    std::fprintf(stderr, "%s\n", NoticeMessage(notice).c_str());
    std::fflush(stderr);
}

} // namespace lister::cli
