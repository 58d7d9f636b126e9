/*
 * Turns the list job's callbacks into terminal output and passes Ctrl+C on to the job. A notice's
 * kind selects its sentence, and for a page or reduced image that was not saved, its reason
 * selects the wording inside it. An interrupt is only polled, when the job reports progress or
 * asks for pending messages, so it takes effect no sooner than the next such call. AttachJob has
 * to come before the run, because without a job an interrupt is passed over.
 */
#include "lister/cli/cli_host.h"

#include <cstdio>

#include "lister/core/list_job.h"
#include "shared/cli/interrupt.h"

namespace lister::cli {

namespace {

std::string PageNotWritten(NotWrittenReason reason) {
    switch (reason) {
    case NotWrittenReason::Link:
        return "list page not written, a symbolic link stands at its name (left as it is)";
    case NotWrittenReason::NotOurs:
        return "list page not written, a file that is not an HTML page stands at its name (left "
               "as it is)";
    case NotWrittenReason::NameRefused:
        return "list page not written, HTMLListName must be a file name without a folder "
               "separator";
    case NotWrittenReason::NamesListedImage:
        return "list page not written, HTMLListName names an image of the list";
    // These reasons share the general sentence after the switch. Naming them instead of using a
    // default lets a compiler that checks enum switches point out a reason added later.
    case NotWrittenReason::WriteFailed:
    case NotWrittenReason::SourceUnusable:
    case NotWrittenReason::SizeUnusable:
        break;
    }
    return "could not save the list page";
}

std::string ReducedImageNotWritten(NotWrittenReason reason) {
    switch (reason) {
    case NotWrittenReason::Link:
        return "reduced image not written, a symbolic link stands at its name (left as it is)";
    case NotWrittenReason::NotOurs:
        return "reduced image not written, a file that is not a reduced image stands at its name "
               "(not replaced)";
    case NotWrittenReason::SourceUnusable:
        return "reduced image not made, the source image could not be read";
    case NotWrittenReason::SizeUnusable:
        return "reduced image not made, it would be too large";
    // The two reasons about a page's name have no wording of their own for a reduced image and end
    // in the general sentence, as a failed write does.
    case NotWrittenReason::WriteFailed:
    case NotWrittenReason::NameRefused:
    case NotWrittenReason::NamesListedImage:
        break;
    }
    return "could not save the reduced image";
}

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
        // For the reason Link this gives "ondrel-cli: reduced image not written, a symbolic link
        // stands at its name (left as it is): " and then the path.
        return "ondrel-cli: " + ReducedImageNotWritten(notice.reason) + ": " + notice.path;
    case ListNoticeKind::PageNotSaved:
        return "ondrel-cli: " + PageNotWritten(notice.reason) + ": " + notice.path;
    case ListNoticeKind::ReducedImagesOverSources:
        return "ondrel-cli: no reduced images in a folder that is its own parent (each would "
               "replace its source image): " +
               notice.path;
    // The one kind that reports notice.number and no path; the limits come from the constants, so
    // the text follows when they change.
    case ListNoticeKind::MaxPixelUnusable:
        return "ondrel-cli: no reduced image can be made with MaxPixel=" +
               std::to_string(notice.number) + " (it must lie between " +
               std::to_string(kSmallestReducedLimit) + " and " +
               std::to_string(kLargestReducedLimit) + "); nothing was written";
    case ListNoticeKind::ContinuousRunMetListedFolder:
        return "ondrel-cli: numbered folder already listed in this run or above it (a link leads "
               "back), the continuous run ends without entering it: " +
               notice.path;
    }
    // Reached only when the kind matches no case above; the path alone is then shown.
    return "ondrel-cli: " + notice.path;
}

} // namespace

void CliHost::PassOnInterrupt() {
    // job_ is not owned and is null until AttachJob, hence the test before the call. While the
    // interrupt stands, RequestAbort may be called repeatedly in one run.
    if (job_ != nullptr && shared::cli::InterruptRequested())
        job_->RequestAbort();
}

void CliHost::Progress(int64_t position, int64_t maximum) {
    // The folder and file name are those last stored by SetCurrentFolder (or the constructor) and
    // ImageListed; the name is empty until a first image is listed.
    progress_.Update(folder_, position, maximum, fileName_);
    // Also seen here so that a continuous run over folders without files stops after the pass.
    PassOnInterrupt();
}

void CliHost::ProcessPendingMessages() {
    PassOnInterrupt();
}

void CliHost::Noticed(const ListNotice& notice) {
    // The progress display goes first, so that the notice does not run into a half-drawn line.
    progress_.Clear();
    // The message is passed as an argument, not as the format, because a path in it may contain a
    // percent sign.
    std::fprintf(stderr, "%s\n", NoticeMessage(notice).c_str());
    std::fflush(stderr);
}

} // namespace lister::cli
