/*
 * Makes a trial pass of the copy job over the source folder and reports what would become of each
 * file it meets. Keys from the journals are gathered first, then the walk lists the folders, and
 * each folder's files go through FileCheckAhead and JudgeFile in list order. The key of each new
 * file joins the earlier keys, so later verdicts depend on that order. Counts and failures build
 * up in the result, while the single files go to the report callback alone.
 */
#include "copier/core/source_check.h"

#include <cstring>
#include <new>

#include "copier/core/copy_job.h"
#include "copier/core/copy_journal.h"
#include "copier/core/file_check.h"
#include "shared/profile.h"
#include "shared/scoped_flag.h"

namespace copier {

const char* CheckedVerdictName(CheckedVerdict verdict) {
    switch (verdict) {
    case CheckedVerdict::New:
        return "new";
    case CheckedVerdict::Known:
        return "known";
    case CheckedVerdict::LeftOut:
        return "left-out";
    }
    // Reached only by a value outside the enum, as each named verdict returns above.
    return "";
}

const char* CheckedReasonName(CheckedReason reason) {
    switch (reason) {
    case CheckedReason::None:
        return "";
    case CheckedReason::InCopyList:
        return "in-copy-list";
    case CheckedReason::SameAsEarlierFile:
        return "same-as-earlier-file";
    case CheckedReason::ExcludedExtension:
        return "excluded-extension";
    case CheckedReason::NoExtension:
        return "no-extension";
    case CheckedReason::NotOnSearchList:
        return "not-on-search-list";
    case CheckedReason::NotImage:
        return "not-image";
    case CheckedReason::SizeRule:
        return "size-rule";
    case CheckedReason::ErrorSize:
        return "error-size";
    case CheckedReason::ReadError:
        return "read-error";
    }
    return "";
}

namespace {

// A file the name filter left out, with the filter's reason.
CheckedFile LeftOutByName(const std::string& path, JobKind kind) {
    CheckedFile file;
    file.path = path;
    file.verdict = CheckedVerdict::LeftOut;
    std::string_view extension;
    if (kind == JobKind::OtherFilesJob)
        file.reason = CheckedReason::NotOnSearchList;
    else if (NameExtension(path.substr(path.rfind('/') + 1), extension))
        file.reason = CheckedReason::ExcludedExtension;
    else
        file.reason = CheckedReason::NoExtension;
    return file;
}

} // namespace

SourceCheckResult CopyJob::RunSourceCheck(JobKind kind, const CheckedFileReport& report) {
    SourceCheckResult result;
    if (running_) {
        result.outcome = CheckOutcome::AlreadyRunning;
        return result;
    }
    shared::ScopedFlag running(running_);
    // Drops a request left from an earlier run, which would otherwise end this check before its
    // first folder.
    abortRequested_ = false;
    SourceCheckCounts& counts = result.counts;
    try {
        // What the journals beside the INI and the loaded lists hold is taken in by the next job
        // before it looks at a file, so it is known here too. Read by journals of this check's
        // own, which never write.
        CopyList journalled;
        CopyList earlier; // journalled entries and the keys of the new files met so far
        std::vector<std::string> owners{profile_.FileName()};
        owners.insert(owners.end(), loadedLists_.begin(), loadedLists_.end());
        for (const std::string& owner : owners) {
            CopyJournal journal;
            journal.SetPath(JournalPathFor(owner));
            for (const CopyListEntry& entry : journal.TakeUnknown(crc_).entries)
                if (!list_.FindInCopyList(entry) && !journalled.FindInCopyList(entry)) {
                    // The entry goes into both lists: into earlier so that JudgeFile can match it,
                    // into journalled so that the reason can be told from a repeat within this
                    // source.
                    journalled.Add(entry);
                    earlier.Add(entry);
                }
        }

        const std::string source = host_.SourceFolder();
        const SourceBounds bounds(source, settings_.FollowLinksOut);
        WalkedFiles walked; // each folder is listed once, by the walk
        const std::vector<std::string> folders = CollectSourceFolders(
            source, host_, result.failures, bounds, settings_.SkipHiddenFolders, &walked);
        result.sourceOwnFiles =
            CountSourceOwnFiles(source, kind, settings_, host_, walked.Source());
        if (result.sourceOwnFiles > 0)
            host_.SourceOwnFilesLeft(result.sourceOwnFiles);

        // The hint file a job would read, read here too (and never written); the read begun
        // when the first list was loaded is taken when it is of that file as it is now.
        std::unique_ptr<SourceHints> hints;
        if (settings_.SourceHints) {
            const std::vector<std::string> lists = JobLists();
            const std::string owner = lists.empty() ? profile_.FileName() : lists.front();
            const std::string path = SourceHints::PathFor(owner);
            HintsAhead read = TakeHints(path);
            hints = std::move(read.hints);
            if (read.loading.get() == SourceHints::LoadStatus::Damaged)
                host_.SourceHintsIgnored(path);
        }

        const auto folderCount = static_cast<int32_t>(folders.size());
        host_.Progress(0, folderCount);
        // The hints pointer is null when SourceHints is off. checks is declared after hints and so
        // destroyed before it, which keeps the pointer good for as long as checks lives.
        FileCheckAhead checks(kind, settings_, crc_, hints ? &*hints : nullptr);
        int32_t i = 0;
        for (; i < folderCount && !abortRequested_; ++i) {
            const std::string& folder = folders[static_cast<std::size_t>(i)];
            host_.ProcessPendingMessages();
            int listError = 0;
            std::vector<std::string> leftOut;
            const std::vector<std::string> files =
                ListFolderFiles(folder, kind, settings_, host_, abortRequested_, &listError,
                                bounds, &result.failures, &leftOut,
                                walked.Folder(static_cast<std::size_t>(i)));
            walked.Release(static_cast<std::size_t>(i));
            // A listing error does not skip the folder: the files that did come back are still
            // checked below.
            if (listError)
                result.failures.Add({folder, FailureStep::ReadFolder,
                                     listError ? std::strerror(listError) : ""});
            for (const std::string& path : leftOut) {
                ++counts.ExcludedCount;
                report(LeftOutByName(path, kind));
            }
            // The whole folder is counted before its files are judged. If an abort comes after 4
            // of 10 files, ScanCount has grown by 10 but the counters of the outcomes by only 4
            // together.
            counts.ScanCount += static_cast<int32_t>(files.size());
            // The destructor calls Finish on every way out of this folder's turn: the normal end,
            // an abort or an exception. Being declared after files, it runs while the list given
            // to Start still exists.
            struct FolderChecks {
                FileCheckAhead& checks;
                ~FolderChecks() { checks.Finish(); }
            } folderChecks{checks};
            checks.Start(files);
            for (std::size_t f = 0; f < files.size() && !abortRequested_; ++f) {
                host_.ProcessPendingMessages();
                const FileCheck check = checks.Take(f);
                const FileJudgement judged = JudgeFile(check, list_, &earlier);
                CheckedFile file;
                file.path = files[f];
                file.hasPixels = kind == JobKind::ImageJob &&
                                 check.verdict != CheckVerdict::NotImage &&
                                 check.verdict != CheckVerdict::Unreadable;
                file.width = check.width;
                file.height = check.height;
                switch (judged.decision) {
                case FileDecision::New:
                    ++counts.NewCount;
                    file.verdict = CheckedVerdict::New;
                    // Of two files with the same key, the first comes out as New and its key is
                    // kept here; the second is then matched in earlier and comes out as Known.
                    earlier.Add(judged.key);
                    break;
                case FileDecision::Known:
                    ++counts.KnownCount;
                    file.verdict = CheckedVerdict::Known;
                    // Journalled keys sit in earlier too, so knownEarlier alone would call such a
                    // file a repeat within the source. The lookup in journalled sorts them out: a
                    // key found there is reported as InCopyList.
                    file.reason = judged.knownEarlier && !journalled.FindInCopyList(judged.key)
                                      ? CheckedReason::SameAsEarlierFile
                                      : CheckedReason::InCopyList;
                    break;
                // This and the cases below leave the verdict at its default, LeftOut; the reason
                // tells them apart.
                case FileDecision::NotImage:
                    ++counts.NotCopiedCount;
                    file.reason = CheckedReason::NotImage;
                    break;
                case FileDecision::OutOfSize:
                    ++counts.OutOfSizeCount;
                    file.reason = CheckedReason::SizeRule;
                    break;
                case FileDecision::ErrorSize:
                    ++counts.ErrorSizeCount;
                    file.reason = CheckedReason::ErrorSize;
                    break;
                case FileDecision::ReadError:
                    ++counts.ReadErrorCount;
                    file.reason = CheckedReason::ReadError;
                    file.error = judged.error;
                    result.failures.Add({file.path, FailureStep::Digest,
                                         judged.error ? std::strerror(judged.error) : ""});
                    break;
                }
                // Files with any other decision are reported with hasKey false, so their key must
                // not be used.
                if (judged.decision == FileDecision::New || judged.decision == FileDecision::Known) {
                    file.hasKey = true;
                    file.key = judged.key;
                }
                report(file);
            }
            host_.Progress(i + 1, folderCount);
        }
    } catch (const std::bad_alloc&) {
        // What was counted and reported up to this point stays in the result. Returning here keeps
        // a pending abort request from replacing OutOfMemory with Aborted.
        host_.AllocationFailed();
        result.outcome = CheckOutcome::OutOfMemory;
        return result;
    }
    // A request that arrives during the last file also gives Aborted, even though no file was left
    // to check.
    if (abortRequested_)
        result.outcome = CheckOutcome::Aborted;
    return result;
}

} // namespace copier
