#include "copier/core/copy_job.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sys/stat.h>
#include <system_error>

#include "copier/core/copy_verify.h"
#include "copier/core/destination_sync.h"
#include "copier/core/job_lock.h"
#include "copier/core/look_alike_print.h"
#include "shared/profile.h"
#include "shared/scoped_flag.h"

namespace copier {

namespace {

// Names longer than this cannot be made on the file systems we run on (NAME_MAX).
constexpr int64_t kLongestName = 255;

constexpr const char* kChangedText = "changed while it was being copied";
constexpr const char* kVerifyText = "the copy read back from the disk differs from the source";

std::string ErrorText(int error) {
    return error ? std::strerror(error) : std::string();
}

// A moving number the INI holds, or nothing when the key is missing or empty.
std::optional<int32_t> ReadIniNumber(shared::TProfile& profile, const char* key) {
    profile.SetSection(kCopierSection);
    profile.SetEntry(key);
    profile.SetDefaultText("");
    if (profile.Text().empty())
        return std::nullopt;
    return profile.Value();
}

} // namespace

CopyJob::CopyJob(CopyHost& host, shared::TProfile& profile) : host_(host), profile_(profile) {}

CopyJob::~CopyJob() {
    // Lines of this run alone that no save took: the user declined the list, as without a
    // journal. Lines taken over from a killed job, or kept after a failed save, stay.
    const std::string owner = JournalOwner();
    const auto found = journals_.find(JournalPathFor(owner));
    if (found == journals_.end() || found->second.Path().empty() ||
        found->second.HoldsOthersLines() || lastSaveFailed_)
        return;
    JobLocks locks;
    if (locks.Add(owner) && found->second.Unchanged()) {
        found->second.Remove();
        looks_.DropJournal();
    }
}

std::string CopyJob::JournalOwner() const {
    return journalOwner_.empty() ? profile_.FileName() : journalOwner_;
}

CopyJournal& CopyJob::JournalOf(const std::string& owner) {
    // Resolving the owner's path follows each of its folders (a dozen system calls): while a job
    // runs, with its owner locked, it is done once rather than for every file.
    std::string path;
    if (running_) {
        auto known = runJournalPaths_.find(owner);
        if (known == runJournalPaths_.end())
            known = runJournalPaths_.emplace(owner, JournalPathFor(owner)).first;
        path = known->second;
    } else {
        path = JournalPathFor(owner);
    }
    CopyJournal& journal = journals_[path];
    journal.SetPath(path);
    return journal;
}

CopyJournal& CopyJob::Journal() {
    return JournalOf(JournalOwner());
}

std::vector<std::string> CopyJob::JobLists() const {
    std::vector<std::string> lists = loadedLists_;
    if (!plannedList_.empty() && std::find(lists.begin(), lists.end(), plannedList_) == lists.end())
        lists.push_back(plannedList_);
    return lists;
}

void CopyJob::LoadSettings(const shared::SettingOverrides& overrides) {
    LoadCopySettings(settings_, profile_, overrides);
    NoteIniNumbers();
    JobLocks locks;
    if (locks.Add(profile_.FileName()))
        TakeJournals({profile_.FileName()});
}

void CopyJob::NoteIniNumbers() {
    iniDestFolderNumber_ = ReadIniNumber(profile_, "DestFolderNumber");
    iniRenameNumber_ = ReadIniNumber(profile_, "RenameNumber");
    iniNumbersNoted_ = true;
}

void CopyJob::AdoptNumbersWrittenElsewhere() {
    // A key missing when this process last looked (an INI without the numbers yet, the first
    // job on it) and written since counts as changed: another job has handed numbers out.
    const std::optional<int32_t> dest = ReadIniNumber(profile_, "DestFolderNumber");
    const std::optional<int32_t> rename = ReadIniNumber(profile_, "RenameNumber");
    MovingNumbers numbers(settings_, counters_);
    if (iniNumbersNoted_ && dest && dest != iniDestFolderNumber_)
        numbers.AdoptFolder(*dest);
    if (iniNumbersNoted_ && rename && rename != iniRenameNumber_)
        numbers.AdoptRename(*rename);
    iniNumbersNoted_ = true;
    iniDestFolderNumber_ = dest;
    iniRenameNumber_ = rename;
}

void CopyJob::TakeJournals(const std::vector<std::string>& owners) {
    for (const std::string& owner : owners)
        TakeReplay(JournalOf(owner).TakeUnknown(crc_));
}

void CopyJob::TakeReplay(const JournalReplay& replay) {
    bool added = false;
    for (const CopyListEntry& entry : replay.entries) {
        if (list_.FindInCopyList(entry))
            continue;
        if (!AddToCopyList(entry))
            break;
        ++recoveredCount_;
        added = true;
    }
    if (added) {
        published_.CopyListCount = counters_.CopyListCount;
        host_.CountersChanged(published_);
    }
    // Numbers the killed job had moved on are written back at once, so the INI never offers a
    // folder or a name that a copy already has.
    MovingNumbers numbers(settings_, counters_);
    if (replay.hasNumbers && numbers.RaiseTo({replay.destFolderNumber, replay.renameNumber})) {
        profile_.SetSection(kCopierSection);
        profile_.SetEntry("DestFolderNumber");
        profile_.SetValue(settings_.DestFolderNumber);
        profile_.SetEntry("RenameNumber");
        profile_.SetValue(settings_.RenameNumber);
        NoteIniNumbers();
    }
}

void CopyJob::RecordInJournal(const CopyListEntry& entry, const NumbersInForce& numbers,
                              const std::string& copyPath) {
    Journal().Append(entry, numbers.destFolderNumber, numbers.renameNumber, copyPath);
    CommitJournalWhenDue();
}

void CopyJob::CommitJournalWhenDue() {
    CopyJournal& journal = Journal();
    if (journal.CommitDue())
        journal.Commit(unsyncedDestinations_);
    else
        writeBehind_.CopiesWaiting(journal.Uncommitted(), unsyncedDestinations_);
}

class CopyJob::JournalBeforeNaming final : public CopyNamingWatch {
public:
    JournalBeforeNaming(CopyJob& job, const CopyListEntry& entry, const MovingNumbers& numbers)
        : job_(job), entry_(entry), numbers_(numbers) {}

    void Writing(const std::string& destination, const std::string& temporaryName) override {
        job_.Journal().AnnounceTemporary(destination, temporaryName);
    }
    void Naming(const std::string& destination, const FileCopyResult& copy) override {
        // A copy that does not hold what the checks saw is taken back after it is named; it is
        // never journalled.
        if (copy.crc != entry_.Crc || static_cast<uint32_t>(copy.size) != entry_.Size)
            return;
        // The numbers as they will stand once this copy is counted in its folder.
        const NumbersInForce after = numbers_.AfterOneMoreFile();
        job_.Journal().Append(entry_, after.destFolderNumber, after.renameNumber, destination);
        journalled_ = destination;
    }
    void NotNamed(const std::string& destination) override {
        if (!journalled_.empty() && journalled_ == destination)
            Cancel();
    }
    // Takes the journalled copy back in the journal (before the copy itself is removed).
    void Cancel() {
        if (journalled_.empty())
            return;
        job_.Journal().Cancel(journalled_);
        journalled_.clear();
    }
    bool Journalled() const { return !journalled_.empty(); }

private:
    CopyJob& job_;
    const CopyListEntry& entry_;
    const MovingNumbers& numbers_;
    std::string journalled_;
};

bool CopyJob::AddToCopyList(const CopyListEntry& entry) {
    try {
        // The read-ahead may be looking keys up meanwhile (the look-alike check's).
        std::unique_lock<std::shared_mutex> lock(listGuard_);
        list_.Add(entry);
    } catch (const std::bad_alloc&) {
        host_.AllocationFailed();
        return false;
    }
    ++counters_.CopyListCount;
    return true;
}

CopyJob::ListFileStamp CopyJob::StampOf(const std::string& path) {
    ListFileStamp stamp;
    stamp.path = path;
    struct stat st {};
    stamp.exists = ::stat(path.c_str(), &st) == 0;
    if (stamp.exists) {
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modifiedSeconds = st.st_mtim.tv_sec;
        stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
        stamp.changedSeconds = st.st_ctim.tv_sec;
        stamp.changedNanoseconds = st.st_ctim.tv_nsec;
    }
    return stamp;
}

void CopyJob::NoteListFile(const std::string& path) {
    const ListFileStamp now = StampOf(path);
    for (ListFileStamp& known : knownLists_)
        if (known.path == path) {
            known = now;
            return;
        }
    knownLists_.push_back(now);
}

void CopyJob::MergeListsChangedOnDisk(const std::string& savePath) {
    bool added = false;
    for (ListFileStamp& known : knownLists_) {
        const bool wanted =
            known.path == savePath ||
            std::find(loadedLists_.begin(), loadedLists_.end(), known.path) != loadedLists_.end();
        if (!wanted)
            continue;
        const ListFileStamp now = StampOf(known.path);
        if (now == known || !now.exists)
            continue;
        // Read apart, then only what this list lacks is added: entries both hold stay once.
        CopyList onDisk;
        CopyCounters read;
        const CopyListFileStatus status = copier::LoadCopyList(known.path, onDisk, read, host_);
        if (status == CopyListFileStatus::CannotOpen)
            continue;
        bool outOfMemory = false;
        for (std::size_t b = 0; b < CopyList::kBucketCount && !outOfMemory; ++b)
            for (const CopyListEntry& entry : onDisk.Bucket(b)) {
                if (list_.FindInCopyList(entry))
                    continue;
                outOfMemory = !AddToCopyList(entry);
                if (outOfMemory)
                    break;
                added = true;
            }
        // A list not taken in whole is read again next time.
        if (!outOfMemory && status == CopyListFileStatus::Done)
            known = now;
    }
    if (added) {
        published_.CopyListCount = counters_.CopyListCount;
        host_.CountersChanged(published_);
    }
}

CopyListFileStatus CopyJob::LoadCopyList(const std::string& path) {
    // The first list names the job's hint file: it is read beside the list.
    if (settings_.SourceHints && !running_ && loadedLists_.empty())
        StartReadingHintsAhead(path);
    std::size_t notEntries = 0;
    const bool wasEmpty = list_.Count() == 0;
    const CopyListFileStatus status =
        copier::LoadCopyList(path, list_, counters_, host_, &notEntries);
    if (notEntries > 0)
        host_.CopyListLinesNotEntries(path, notEntries);
    // A file read whole into an empty list, written as the writer writes it (only entry lines,
    // no entry twice, nothing more: the size of what a save would write), holds what the list
    // holds.
    if (status == CopyListFileStatus::Done && wasEmpty && notEntries == 0 &&
        !list_.HoldsRepeats()) {
        ListFileStamp stamp = StampOf(path);
        if (stamp.exists && static_cast<uint64_t>(stamp.size) == FormattedCopyListSize(list_))
            listAsOnDisk_ = ListAsOnDisk{std::move(stamp), list_.Count()};
        else
            listAsOnDisk_.reset();
    } else if (status != CopyListFileStatus::CannotOpen) {
        listAsOnDisk_.reset();
    }
    if (status != CopyListFileStatus::CannotOpen) {
        NoteListFile(path);
        if (std::find(loadedLists_.begin(), loadedLists_.end(), path) == loadedLists_.end())
            loadedLists_.push_back(path);
        published_.CopyListCount = counters_.CopyListCount;
        host_.CountersChanged(published_);
    }
    return status;
}

CopyListFileStatus CopyJob::SaveCopyList(const std::string& path) {
    JobLocks locks;
    if (!locks.Add(path))
        return CopyListFileStatus::CannotOpen;
    // The journals this save may take in and then remove: the list's own, and the INI's (a job
    // without a list file) unless another job holds the INI and may be writing it.
    std::vector<std::string> owners = {path};
    if (locks.Add(profile_.FileName()))
        owners.push_back(profile_.FileName());
    TakeJournals(owners);
    MergeListsChangedOnDisk(path);
    SyncDestinations(unsyncedDestinations_);
    unsyncedDestinations_.clear();
    // The file already holds what would be written (the list it was loaded from, with nothing
    // added since and the file unchanged): it is neither written nor synced again, and the save
    // is done all the same.
    const bool holdsIt = listAsOnDisk_ && listAsOnDisk_->stamp.path == path &&
                         listAsOnDisk_->count == list_.Count() &&
                         StampOf(path) == listAsOnDisk_->stamp;
    const CopyListFileStatus status =
        holdsIt ? CopyListFileStatus::Done : copier::SaveCopyList(path, list_, host_);
    lastSaveFailed_ = status != CopyListFileStatus::Done;
    if (!lastSaveFailed_ && !holdsIt) {
        if (list_.HoldsRepeats())
            listAsOnDisk_.reset();
        else
            listAsOnDisk_ = ListAsOnDisk{StampOf(path), list_.Count()};
    }
    if (!lastSaveFailed_)
        NoteListFile(path);
    if (!lastSaveFailed_)
        for (const std::string& owner : owners)
            JournalOf(owner).Remove();
    if (!lastSaveFailed_)
        looks_.ListSaved(path, owners, host_);
    return status;
}

void CopyJob::PublishScanCount() {
    published_.ScanCount = counters_.ScanCount;
    host_.CountersChanged(published_);
}

void CopyJob::PublishCounters() {
    published_ = counters_;
    host_.CountersChanged(published_);
}

namespace {

// Reads `path` into `hints` on a thread of its own (here when no thread is to be had).
std::future<SourceHints::LoadStatus> LoadAsync(SourceHints* hints, const std::string& path) {
    try {
        return std::async(std::launch::async, [hints, path] { return hints->Load(path); });
    } catch (const std::system_error&) {
        std::promise<SourceHints::LoadStatus> read; // no thread to be had: read here
        read.set_value(hints->Load(path));
        return read.get_future();
    }
}

} // namespace

void CopyJob::StartReadingHintsAhead(const std::string& listPath) {
    const std::string path = SourceHints::PathFor(listPath);
    if (hintsAhead_ && hintsAhead_->path == path)
        return;
    hintsAhead_.reset(); // waits for a read under way
    hintsAhead_ = BeginReadingHints(path);
}

CopyJob::HintsAhead CopyJob::BeginReadingHints(const std::string& path) {
    HintsAhead read;
    read.path = path;
    read.stamp = StampOf(path);
    read.hints = std::make_unique<SourceHints>();
    read.loading = LoadAsync(read.hints.get(), path);
    return read;
}

CopyJob::HintsAhead CopyJob::TakeHints(const std::string& path) {
    std::optional<HintsAhead> ahead = std::move(hintsAhead_);
    hintsAhead_.reset();
    // Read ahead from the same file, still as it was when that read began: what it read is what
    // a read now would find.
    if (ahead && ahead->path == path && StampOf(path) == ahead->stamp)
        return std::move(*ahead);
    ahead.reset(); // waits for its read, which is of no use
    return BeginReadingHints(path);
}

std::future<SourceHints::LoadStatus> CopyJob::StartLoadingHints() {
    hints_.reset();
    if (!settings_.SourceHints) {
        hintsAhead_.reset();
        return {};
    }
    hintsPath_ = SourceHints::PathFor(JournalOwner());
    HintsAhead read = TakeHints(hintsPath_);
    hints_ = std::move(read.hints);
    return std::move(read.loading);
}

void CopyJob::LoadHints(std::future<SourceHints::LoadStatus>& loading) {
    if (loading.valid() && loading.get() == SourceHints::LoadStatus::Damaged)
        host_.SourceHintsIgnored(hintsPath_);
}

void CopyJob::SaveHints(bool walkedWhole) {
    if (!hints_)
        return;
    bool saved = false;
    try {
        saved = hints_->Save(hintsPath_, walkedWhole ? host_.SourceFolder() : std::string());
    } catch (const std::bad_alloc&) {
        saved = false; // the previous hint file stays, which is still true
    }
    if (!saved)
        host_.SourceHintsNotSaved(hintsPath_);
    hints_.reset();
}

CopyJobResult CopyJob::RunCopyJob(JobKind kind, bool listOnly) {
    CopyJobResult result;
    if (running_) {
        result.outcome = JobOutcome::AlreadyRunning;
        return result;
    }
    // Values the job cannot work with are refused before anything changes: no folder would
    // ever have room for a file, or no numeric name could be made.
    if (settings_.CopyFilesInFolder < 1) {
        result.outcome = JobOutcome::Refused;
        result.refusal = RefusalReason::FilesInFolderBelowOne;
        return result;
    }
    const bool renaming =
        !listOnly && kind == JobKind::ImageJob && settings_.ImageCopy && settings_.FlagRenameNumber;
    const int64_t digits = settings_.RenumberDigit;
    if (renaming && (digits > kLongestName || digits < -kLongestName)) {
        result.outcome = JobOutcome::Refused;
        result.refusal = RefusalReason::RenumberDigitOutOfRange;
        return result;
    }

    // The INI and the lists this job will write back stay locked until it has saved; another
    // job on any of them runs now, and both would end by undoing each other's updates.
    JobLocks locks;
    bool locked = locks.Add(profile_.FileName());
    const std::vector<std::string> lists = JobLists();
    for (const std::string& list : lists)
        locked = locked && locks.Add(list);
    if (!locked) {
        result.outcome = JobOutcome::Refused;
        result.refusal = RefusalReason::FilesInUse;
        return result;
    }
    AdoptNumbersWrittenElsewhere();
    MergeListsChangedOnDisk();
    // A killed job's journal lies beside the list it worked on, so it goes only into a job on
    // that list; a job without a list file keeps its journal beside the INI. This job takes in
    // those of its own lists and the INI's, and writes beside its first list.
    std::vector<std::string> owners{profile_.FileName()};
    owners.insert(owners.end(), lists.begin(), lists.end());
    TakeJournals(owners);
    journalOwner_ = lists.empty() ? std::string() : lists.front();
    if (settings_.LookAlikes && kind == JobKind::ImageJob)
        looks_.Prepare(lists, list_, owners, JournalOwner(), host_);

    {
        shared::ScopedFlag running(running_);
        runJournalPaths_.clear();
        abortRequested_ = false;
        counters_.ResetForJob();

        const CopyPhase filePhase = listOnly ? CopyPhase::ListingFiles : CopyPhase::CopyingFiles;
        std::future<SourceHints::LoadStatus> hintsLoading = StartLoadingHints();
        std::vector<std::string> folders;
        WalkedFiles walked; // each folder is listed once, by the walk
        try {
            host_.JobStarted(filePhase);
            host_.PhaseStarted(CopyPhase::CollectingFolders);
            const std::string source = host_.SourceFolder();
            sourceBounds_ = SourceBounds(source, settings_.FollowLinksOut);
            folders = CollectSourceFolders(source, host_, result.failures, sourceBounds_,
                                           settings_.SkipHiddenFolders, &walked);
            // Files lying in the source folder itself are never copied; the user is told.
            if (const int64_t own =
                    CountSourceOwnFiles(source, kind, settings_, host_, walked.Source());
                own > 0)
                host_.SourceOwnFilesLeft(own);
            host_.PhaseEnded(CopyPhase::CollectingFolders);
        } catch (const std::bad_alloc&) {
            host_.PhaseEnded(CopyPhase::CollectingFolders);
            host_.AllocationFailed();
            result.outcome = JobOutcome::Refused;
            result.refusal = RefusalReason::OutOfMemory;
            return result;
        }

        const auto folderCount = static_cast<int32_t>(folders.size());
        host_.Progress(0, folderCount);
        host_.PhaseStarted(filePhase);
        CopyPlacement placement(settings_, counters_, host_, kind, crc_);
        LoadHints(hintsLoading);
        FileCheckAhead checks(kind, settings_, crc_, hints_ ? &*hints_ : nullptr);
        if (settings_.LookAlikes && kind == JobKind::ImageJob)
            checks.TakeLookPrints([this](const CopyListEntry& key) {
                std::shared_lock<std::shared_mutex> lock(listGuard_);
                return list_.FindInCopyList(key);
            });
        int32_t i = 0;
        for (; i < folderCount; ++i) {
            host_.ProcessPendingMessages();
            const auto at = static_cast<std::size_t>(i);
            const FolderStep step = ProcessSourceFolder(folders[at], walked.Folder(at), kind,
                                                        listOnly, result, placement, checks);
            walked.Release(at);
            if (step == FolderStep::StopJob)
                break;
            host_.Progress(i, folderCount);
        }
        // A job stopped part-way reports where it stopped: the counters as they are, the files
        // of the folder in hand included, and the folders handled rather than all of them.
        if (i < folderCount)
            PublishCounters();
        host_.Progress(i, folderCount);
        host_.PhaseEnded(filePhase);
        SaveHints(i == folderCount && !abortRequested_);
    }

    if (abortRequested_)
        result.outcome = JobOutcome::Aborted;
    else if (!result.failures.Empty())
        result.outcome = JobOutcome::CopiesFailed;

    Journal().Commit(unsyncedDestinations_);
    writeBehind_.Wait(); // no flush of this job runs on after it
    looks_.JobEnded();
    SaveJobSettings(settings_, host_.SourceFolder(), host_.DestFolder(), profile_);
    NoteIniNumbers();
    if (!result.failures.Empty())
        host_.CopyFailures(result.failures);
    result.saveOffered = true;
    result.savedPath = host_.AskSaveCopyListPath();
    if (!result.savedPath.empty())
        result.saveStatus = SaveCopyList(result.savedPath);
    return result;
}

CopyJob::FolderStep CopyJob::ProcessSourceFolder(const std::string& folder,
                                                 const KeptFiles* kept, JobKind kind,
                                                 bool listOnly, CopyJobResult& result,
                                                 CopyPlacement& placement, FileCheckAhead& checks) {
    std::vector<std::string> files;
    int listError = 0;
    try {
        files = ListFolderFiles(folder, kind, settings_, host_, abortRequested_, &listError,
                                sourceBounds_, &result.failures, nullptr, kept);
    } catch (const std::bad_alloc&) {
        host_.AllocationFailed();
        return FolderStep::StopJob;
    }
    // A folder that cannot be read (no permission, path too long, gone) is reported with the
    // files that failed: whatever it holds was not looked at.
    if (listError)
        result.failures.Add({folder, FailureStep::ReadFolder, ErrorText(listError)});
    if (abortRequested_)
        return FolderStep::StopJob;
    if (files.empty())
        return FolderStep::Continue;

    counters_.ScanCount += static_cast<int32_t>(files.size());
    PublishScanCount();
    placement.AdvanceDestFolder();

    // The reading tests run a few files ahead on a helper thread; this thread takes their
    // results in order and does the rest, so the counters change exactly as one by one.
    struct FolderChecks {
        FileCheckAhead& checks;
        ~FolderChecks() { checks.Finish(); }
    } folderChecks{checks};
    checks.Start(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        host_.ProcessPendingMessages();
        if (ProcessFile(files[i], checks.Take(i), listOnly, result, placement) == FileStep::StopJob)
            return FolderStep::StopJob;
    }
    PublishCounters();
    return abortRequested_ ? FolderStep::StopJob : FolderStep::Continue;
}

CopyJob::FileStep CopyJob::ProcessFile(const std::string& path, const FileCheck& check,
                                       bool listOnly, CopyJobResult& result,
                                       CopyPlacement& placement) {
    if (hints_)
        hints_->Note(path, HintOf(check, placement.Kind(), settings_));
    const FileJudgement judged = JudgeFile(check, list_);
    switch (judged.decision) {
    case FileDecision::NotImage:
        ++counters_.NotCopiedCount;
        return FileStep::Next;
    case FileDecision::ReadError:
        result.failures.Add({path, FailureStep::Digest, ErrorText(judged.error)});
        return abortRequested_ ? FileStep::StopJob : FileStep::Next;
    case FileDecision::OutOfSize:
        ++counters_.OutOfSizeCount;
        return FileStep::Next;
    case FileDecision::ErrorSize:
        ++counters_.ErrorSizeCount;
        return FileStep::Next;
    case FileDecision::Known:
        ++counters_.SkipCount;
        return FileStep::Next;
    case FileDecision::New:
        break;
    }
    const CopyListEntry& entry = judged.key;
    if (abortRequested_)
        return FileStep::StopJob;
    // A picture like an archived one is reported; it is copied all the same (its bytes are
    // new to the list) unless LookAlikeSkip takes it for the known file. A fingerprint the
    // read-ahead did not take (the key was known then, or no read-ahead ran) is taken here.
    const bool lookAlikes = settings_.LookAlikes && placement.Kind() == JobKind::ImageJob;
    std::optional<uint64_t> print = check.lookPrint;
    if (lookAlikes && !check.lookPrintTaken)
        print = LookPrintOf(check, path, settings_);
    const bool looking = lookAlikes && print.has_value();
    if (looking) {
        if (const auto match = looks_.Lookup(*print, settings_.LookAlikeDistance)) {
            ++counters_.LookAlikeCount;
            host_.LookAlikeFound({path, match->entry->copyPath, match->entry->key,
                                  match->distance, settings_.LookAlikeSkip});
            if (settings_.LookAlikeSkip) {
                ++counters_.SkipCount;
                return FileStep::Next;
            }
        }
    }

    if (!listOnly)
        placement.MakeDestFolders();
    JournalBeforeNaming naming(*this, entry, placement.Numbers());
    const PlaceResult placed =
        placement.PlaceFile(path, listOnly, check.whole.get(), listOnly ? nullptr : &naming);
    if (!placed.placed && placed.copy.status == FileCopyStatus::SourceChanged) {
        // Copied from the bytes its checks read, but the source is no longer that file: it is
        // reported, and copied as it now is by a later job.
        result.failures.Add({path, FailureStep::Changed, kChangedText});
        return abortRequested_ ? FileStep::StopJob : FileStep::Next;
    }
    if (!placed.placed) {
        // Neither counted nor registered, so the next job copies it once the cause is gone.
        result.failures.Add({path, FailureStep::Copy,
                             placed.copy.status == FileCopyStatus::TargetExists
                                 ? ErrorText(EEXIST)
                                 : ErrorText(placed.copy.error)});
        return abortRequested_ ? FileStep::StopJob : FileStep::Next;
    }
    // The entry must describe the bytes copied. A source that changed after its checks (being
    // written, replaced, appended to) was copied in flux: its copy is taken back and the file
    // reported, to be copied once it has settled, never registered under the key it had. A copy
    // written from the bytes the checks read holds what the entry describes by construction.
    // With VerifyCopies, the copy is also flushed and read back from the disk: only a copy that
    // holds what its source gave is entered, and one that does not is taken back the same way
    // and copied again by the next job.
    std::optional<CopyFailure> takenBack;
    if (!listOnly && !check.whole &&
        CopiedFileKey(placed.copy, placed.destination, placement.Kind(), ImageTypesOf(settings_)) !=
            entry) {
        takenBack = CopyFailure{path, FailureStep::Changed, kChangedText};
    } else if (!listOnly && settings_.VerifyCopies) {
        const CopyReadBack back = ReadBackCopy(placed.destination, crc_);
        if (back.error != 0 || back.crc != entry.Crc || back.size != placed.copy.size ||
            static_cast<uint32_t>(back.size) != entry.Size)
            takenBack = CopyFailure{path, FailureStep::Verify,
                                    back.error != 0 ? ErrorText(back.error) : kVerifyText};
        else
            ++counters_.VerifiedCount;
    }
    if (takenBack) {
        // The journal's line is cancelled before the copy goes.
        naming.Cancel();
        placement.WithdrawCopy(placed);
        result.failures.Add(*takenBack);
        return abortRequested_ ? FileStep::StopJob : FileStep::Next;
    }
    if (!listOnly)
        unsyncedDestinations_.insert(host_.DestFolder());
    placement.MoveOnWhenFull();
    if (AddToCopyList(entry)) {
        if (looking)
            looks_.Register(*print, entry, listOnly ? std::string() : placed.destination,
                            host_);
        if (naming.Journalled())
            CommitJournalWhenDue();
        else
            RecordInJournal(entry, placement.Numbers().Current(), placed.destination);
    }
    return abortRequested_ ? FileStep::StopJob : FileStep::Next;
}

} // namespace copier
