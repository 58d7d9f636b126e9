// The copy job: gathers the source tree's folders, lists each folder's files through the job
// kind's filter, tests and digests each file, places every file not yet in the copy list (or, in
// list mode, only registers it), keeps the counters, honours the abort request at its test
// points, and at the end writes the moving numbers and both folders to the INI and offers to save
// the copy list.
//
// CopyJob owns everything that lives for the program's run: the settings, the counters, the
// abort flag, the CRC object and the copy list. One job runs at a time, on the caller's thread,
// which is the only thread that calls the host; the host's message pump may call RequestAbort.
// While a job runs, a helper thread with the job's image probe reads the next few files ahead
// (file_check.h).
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>

#include "copier/core/copy_counters.h"
#include "copier/core/copy_failures.h"
#include "copier/core/copy_host.h"
#include "copier/core/copy_journal.h"
#include "copier/core/copy_list.h"
#include "copier/core/copy_list_file.h"
#include "copier/core/copy_placement.h"
#include "copier/core/copy_settings.h"
#include "copier/core/crc32.h"
#include "copier/core/destination_sync.h"
#include "copier/core/file_check.h"
#include "copier/core/look_alike_book.h"
#include "copier/core/moving_numbers.h"
#include "copier/core/source_check.h"
#include "copier/core/source_hints.h"
#include "copier/core/source_scan.h"
#include "shared/setting_overrides.h"

namespace shared {
class TProfile;
}

namespace copier {

// Why a job was not started.
enum class RefusalReason {
    None,
    FilesInFolderBelowOne,   // CopyFilesInFolder is below 1: no folder would ever take a file
    RenumberDigitOutOfRange, // numeric names would be longer than a file name may be
    OutOfMemory,             // the source folders could not be collected for want of memory
    FilesInUse, // another job (another process) holds the settings file or a loaded copy list
};

enum class JobOutcome {
    Completed,      // every folder handled and every new file placed
    CopiesFailed,   // handled to the end, but some files or folders failed (see `failures`)
    Aborted,        // stopped by RequestAbort (failures may be listed too)
    Refused,        // not started: see `refusal`; nothing was changed or written
    AlreadyRunning, // another job is running: nothing was changed
};

struct CopyJobResult {
    JobOutcome outcome = JobOutcome::Completed;
    RefusalReason refusal = RefusalReason::None; // why a job was refused
    CopyFailureList failures; // files not placed, source folders not read (copy_failures.h)
    bool saveOffered = false; // the host was asked for a copy-list path
    std::string savedPath;    // the path chosen ("" when cancelled)
    CopyListFileStatus saveStatus = CopyListFileStatus::Done; // when a path was chosen
};

class CopyJob {
public:
    CopyJob(CopyHost& host, shared::TProfile& profile);
    // A journal holding only this run's own lines, which the user chose not to save, is removed.
    ~CopyJob();
    CopyJob(const CopyJob&) = delete;
    CopyJob& operator=(const CopyJob&) = delete;

    CopySettings& Settings() { return settings_; }
    const CopySettings& Settings() const { return settings_; }
    CopyCounters& Counters() { return counters_; }
    const CopyCounters& Counters() const { return counters_; }
    CopyList& List() { return list_; }
    const CopyList& List() const { return list_; }
    const ChCRC32& Crc() const { return crc_; }
    const LookAlikeBook& LookAlikes() const { return looks_; }

    // LoadCopySettings from the profile (its file name set by the caller), then takes in what a
    // killed job without a list file left in the settings file's journal (copy_journal.h),
    // unless another job holds the settings file now: the list entries are added and the moving
    // numbers restored. A journal beside a list file is taken in by a job or save on that list.
    void LoadSettings(const shared::SettingOverrides& overrides = {});

    // Runs one job to its end. listOnly: register new files without copying (image job only).
    CopyJobResult RunCopyJob(JobKind kind, bool listOnly);

    // The check before copying: walks the source as RunCopyJob(kind, false) would and tells
    // `report` what it would do with each file (source_check.h), changing nothing anywhere. The
    // copy list in memory, and the entries of the journals a job on this INI and these lists
    // would take in, are what is known; two files of the source with the same key are one new
    // file and one known. The host hears of the folders gathered and the progress, as for a job.
    SourceCheckResult RunSourceCheck(JobKind kind, const CheckedFileReport& report);

    // True while the copy list holds no entry but those taken in from killed jobs' journals:
    // no list was loaded and no job of this run registered a file. Recovered entries alone are
    // not a list the user has in hand.
    bool NoCopyListInHand() const {
        return static_cast<int64_t>(counters_.CopyListCount) - recoveredCount_ <= 0;
    }
    // Entries taken in from killed jobs' journals since the program started.
    int32_t RecoveredCount() const { return recoveredCount_; }

    // The abort command: the running job stops at its next test point.
    void RequestAbort() { abortRequested_ = true; }
    bool AbortRequested() const { return abortRequested_; }
    // True from a job's start until its folder list is released; other commands wait for it.
    bool Running() const { return running_; }

    // Adds an entry and counts it; reports the allocation failure and returns false when no
    // memory.
    bool AddToCopyList(const CopyListEntry& entry);
    bool FindInCopyList(const CopyListEntry& entry) const { return list_.FindInCopyList(entry); }

    // The menu's load and save (the GUI asks for the path first). A save first flushes the
    // copies made since the last save to disk, so that a saved list never names a copy that a
    // crash could still take away (the file would then be skipped as copied for good). A saved
    // list holds everything its journal holds, so the journal is removed after it. A list that
    // another job has locked is not written (CannotOpen). Loaded lists are locked by each job.
    // A list file this job loaded or saved that has changed on disk since (another job saved it
    // meanwhile) is read again before every job and every save, and what it holds that the list
    // in memory lacks is taken in: a list held in memory never writes over a newer one.
    CopyListFileStatus LoadCopyList(const std::string& path);
    // The list the job will be saved to, when known before it starts (the command line's
    // --save): it is locked with the job's files, and the job's journal lies beside it.
    void SetPlannedCopyList(const std::string& path) { plannedList_ = path; }
    CopyListFileStatus SaveCopyList(const std::string& path);

private:
    enum class FolderStep { Continue, StopJob };
    // `kept`: the folder's files as the walk listed them, or null.
    FolderStep ProcessSourceFolder(const std::string& folder, const KeptFiles* kept, JobKind kind,
                                   bool listOnly, CopyJobResult& result, CopyPlacement& placement,
                                   FileCheckAhead& checks);
    enum class FileStep { Next, StopJob };
    FileStep ProcessFile(const std::string& path, const FileCheck& check, bool listOnly,
                         CopyJobResult& result, CopyPlacement& placement);
    // Takes in the lines of the journals beside `owners` (list files or the INI) that this
    // process does not know yet; the caller holds their locks.
    void TakeJournals(const std::vector<std::string>& owners);
    void TakeReplay(const JournalReplay& replay);
    // The journal beside `owner`; the one this job writes (beside its first list file, or the
    // INI when it has none).
    CopyJournal& JournalOf(const std::string& owner);
    CopyJournal& Journal();
    std::string JournalOwner() const;
    // The list files of a job: those loaded, then the one it will save to when known.
    std::vector<std::string> JobLists() const;
    // Records a registered file in the journal (copyPath "" in list mode).
    void RecordInJournal(const CopyListEntry& entry, const NumbersInForce& numbers,
                         const std::string& copyPath);
    // Journals a copy just before it gets its name, with the numbers as they will stand once it
    // is placed, so that a job killed at any moment leaves no named copy its journal lacks.
    class JournalBeforeNaming;
    // Syncs the destinations and marks the journal when enough has gone by.
    void CommitJournalWhenDue();
    // Moving numbers that another process wrote to the INI since this one last read or wrote
    // them replace those in memory, so that two windows on one INI never hand out a number twice.
    void AdoptNumbersWrittenElsewhere();
    // Re-reads every known list file (and `savePath`, when known) that changed on disk since it
    // was last loaded or saved here, taking in the entries the list in memory lacks. The caller
    // holds their locks.
    void MergeListsChangedOnDisk(const std::string& savePath = {});
    // Notes a list file as it is now on disk, after loading or saving it.
    void NoteListFile(const std::string& path);
    void NoteIniNumbers();
    // With SourceHints: reads the job's hint file (beside its journal) before the walk, and
    // writes what the job noted after it. `walkedWhole`: every folder was taken up, so hints of
    // files in the source folder that the job did not meet (gone) are dropped. The file is read
    // on a thread of its own from StartLoadingHints, while the folders are gathered; LoadHints
    // waits for it and reports a damaged one.
    std::future<SourceHints::LoadStatus> StartLoadingHints();
    void LoadHints(std::future<SourceHints::LoadStatus>& loading);
    void SaveHints(bool walkedWhole);
    // Publishes the scanned count alone, or every counter, to the host.
    void PublishScanCount();
    void PublishCounters();

    CopyHost& host_;
    shared::TProfile& profile_;
    CopySettings settings_;
    CopyCounters counters_;
    CopyCounters published_;                     // the counters as last reported to the host
    std::set<std::string> unsyncedDestinations_; // roots that got copies since the last save
    DestinationWriteBehind writeBehind_;
    bool abortRequested_ = false;
    bool running_ = false;
    SourceBounds sourceBounds_; // where this job's links may lead (set at its start)
    // The running job's hints, with SourceHints=1 (held by pointer: a loading thread writes
    // into it while the pointer moves).
    std::unique_ptr<SourceHints> hints_;
    std::string hintsPath_;
    ChCRC32 crc_;
    CopyList list_;
    // Taken by AddToCopyList to add, and by the read-ahead thread to look a key up while a job
    // runs (the look-alike check asks whether a file is known before decoding its picture). The
    // job's own thread reads the list without it.
    mutable std::shared_mutex listGuard_;
    LookAlikeBook looks_; // the look-alike check's fingerprints (LookAlikes)
    std::map<std::string, CopyJournal> journals_; // by journal path
    std::map<std::string, std::string> runJournalPaths_; // by owner, while a job runs
    std::string journalOwner_;                    // beside which the job writes ("": the INI)
    int32_t recoveredCount_ = 0;
    std::string plannedList_;              // SetPlannedCopyList
    std::vector<std::string> loadedLists_; // locked with the INI by every job
    // The list files this process loaded or saved, as they were on disk just after.
    struct ListFileStamp {
        std::string path;
        bool exists = false;
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
        int64_t changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const ListFileStamp&) const = default;
    };
    static ListFileStamp StampOf(const std::string& path);
    std::vector<ListFileStamp> knownLists_;
    // The list file whose entries, each once and as the writer writes them, are all the list in
    // memory held when it was loaded or saved, the file as it was just after, and the count of
    // entries then. While the file is unchanged and the list has not grown, saving to it would
    // write what it holds: it is left as it is.
    struct ListAsOnDisk {
        ListFileStamp stamp;
        std::size_t count = 0;
    };
    std::optional<ListAsOnDisk> listAsOnDisk_;
    // The hint file of the job's first list, read on a thread of its own from the moment that
    // list is loaded, beside the list itself. The job takes it when it is the job's hint file
    // and the file is still as it was before it was read (its stamp); else it reads it anew.
    struct HintsAhead {
        std::string path;
        ListFileStamp stamp; // taken before the read began
        std::unique_ptr<SourceHints> hints;
        std::future<SourceHints::LoadStatus> loading; // destroyed first: waits for the read
    };
    std::optional<HintsAhead> hintsAhead_;
    void StartReadingHintsAhead(const std::string& listPath);
    // A read of the hint file at `path` begun on a thread of its own, with the file's stamp as it
    // was before the read began.
    static HintsAhead BeginReadingHints(const std::string& path);
    // The hints of the file at `path`: those read ahead when they are of that file as it is now,
    // else a read begun now on a thread of its own; the read ahead is let go either way.
    HintsAhead TakeHints(const std::string& path);
    bool lastSaveFailed_ = false; // the journal then stays when the program ends
    // The moving numbers as the INI held them when this process last read or wrote them.
    // (nothing: the key was missing or empty); noted: read at least once.
    bool iniNumbersNoted_ = false;
    std::optional<int32_t> iniDestFolderNumber_;
    std::optional<int32_t> iniRenameNumber_;
};

} // namespace copier
