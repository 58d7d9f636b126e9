// What the copy job tells the program around it, and the few things it asks of it. The job runs
// on the caller's thread and reports, as it goes, what it is doing (its phase, the folder
// gathered, the file in hand and where it goes, the counters, the progress) and what happened
// (memory ran out, some files could not be placed). The window turns these reports into its
// display, the command line into terminal output, the tests into a record they can compare.
// Nothing here may start a second job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "copier/core/copy_counters.h"
#include "copier/core/copy_failures.h"
#include "copier/core/look_alike_report.h"

namespace copier {

// What a running job is doing.
enum class CopyPhase {
    CollectingFolders, // walking the source tree for the folders to take up
    CopyingFiles,      // handling each folder's files, copying the new ones
    ListingFiles,      // handling each folder's files, only registering the new ones
};

// The copy-list file work under way outside a job's folders, or none.
enum class CopyListWork { None, Loading, Saving };

class CopyHost {
public:
    virtual ~CopyHost() = default;

    // A job has started; `filePhase` is what it will do with the files once the folders are
    // collected (CopyingFiles or ListingFiles).
    virtual void JobStarted(CopyPhase filePhase) = 0;
    // A phase begins or ends. Collection ends before the file phase begins; a job stopped while
    // collecting ends that phase and starts no other.
    virtual void PhaseStarted(CopyPhase phase) = 0;
    virtual void PhaseEnded(CopyPhase phase) = 0;

    // The source folder could be opened and its walk begins: no file is in hand any more.
    virtual void SourceWalkStarted() = 0;
    // A folder below the source was taken up, in the order they are handled.
    virtual void FolderGathered(const std::string& folder) = 0;
    // The source folder itself holds `count` files that the job's name filter would take, and
    // the job does not look at them: only the folders below the source are collected. Told
    // once, after the collection, and only when there are such files. Hosts that have no use
    // for it need not say anything.
    virtual void SourceOwnFilesLeft(int64_t count) { (void)count; }
    // A file not yet in the copy list is being placed (copied, or registered in list mode).
    virtual void FileStarted(const std::string& source) = 0;
    // The path the file in hand is being copied to (again for each free name tried).
    virtual void FileTargetChosen(const std::string& target) = 0;

    // The counters as the job publishes them: the scanned count as soon as a folder's files are
    // listed, the others once the folder's files are handled, the copy-list count once a list
    // file is loaded. Counters not yet published keep the value last published, so a host can
    // show exactly the fields that differ from the previous report.
    virtual void CountersChanged(const CopyCounters& counters) = 0;
    // Folders handled out of `maximum`: (0, n) once the n folders are collected, then the
    // position after each folder.
    virtual void Progress(int32_t position, int32_t maximum) = 0;

    // A copy-list file is being loaded or saved, or that work has ended (None).
    virtual void CopyListBusy(CopyListWork work) = 0;
    // A loaded copy-list file held `count` lines that are not copy-list entries (a damaged or
    // foreign file); they were read by the lenient rule all the same. Told once per load.
    virtual void CopyListLinesNotEntries(const std::string& /*path*/, std::size_t /*count*/) {}

    // The hint file of a job with SourceHints=1 did not read whole (damaged or cut short): it is
    // ignored, every file is read, and it is written anew at the end of the job.
    virtual void SourceHintsIgnored(const std::string& /*path*/) {}
    // The hint file could not be written; the next job reads every file again.
    virtual void SourceHintsNotSaved(const std::string& /*path*/) {}

    // Lets the host's pending messages through; the abort command may call CopyJob::RequestAbort
    // from inside it.
    virtual void ProcessPendingMessages() = 0;

    // The source and destination folders, read anew at each call.
    virtual std::string SourceFolder() = 0;
    virtual std::string DestFolder() = 0;
    // The job made the numbered folder `folder` directly under the destination.
    virtual void DestFolderMade(const std::string& folder) = 0;

    // Memory ran out: an entry could not be added, or the folders or files could not be listed.
    virtual void AllocationFailed() = 0;

    // The offer to save the copy list that ends every job: the path chosen, or "" to save
    // nothing.
    virtual std::string AskSaveCopyListPath() = 0;

    // Called once at the end of a job that had failures, before the save offer.
    virtual void CopyFailures(const CopyFailureList& failures) = 0;

    // With LookAlikes on: a new picture resembles an archived one (told as it is met).
    virtual void LookAlikeFound(const LookAlikeReport& /*report*/) {}
    // Something went wrong with a fingerprint file or journal; only the look-alike check of the
    // pictures concerned is lost. `count` is the number of damaged lines for DamagedLines.
    virtual void LookAlikeFileProblem(const std::string& /*path*/, LookAlikeFileNotice /*notice*/,
                                      std::size_t /*count*/) {}
};

} // namespace copier
