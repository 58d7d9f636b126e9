#include "copier/core/file_check.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "shared/file_system.h"
#include "shared/folder_listing.h"
#include "copier/core/folder_facts.h"
#include "copier/core/look_alike_pool.h"
#include "copier/core/look_alike_print.h"
#include "image/probe/image_probe.h"

namespace copier {

namespace {

// 0 when the file opens and its first and last bytes (where the probe looks) read, else the
// errno of the step that failed. O_NONBLOCK: a FIFO put in the file's place must not stop the
// reader.
int ReadError(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    static constexpr int64_t kEdge = 64 * 1024;
    static thread_local unsigned char buffer[kEdge];
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISREG(st.st_mode)) {
        error = shared::fs::ReadAt(fd, buffer, kEdge, 0).error;
        if (!error && st.st_size > kEdge)
            error = shared::fs::ReadAt(fd, buffer, kEdge, st.st_size - kEdge).error;
    }
    ::close(fd);
    return error;
}

} // namespace

FileDigest DigestFile(const ChCRC32& crc, const std::string& path) {
    FileDigest digest;
    uint32_t value = 0;
    if (!crc.FileCrc(path, value)) {
        digest.error = errno;
        return digest;
    }
    // The size is the directory entry's, not the count of bytes read.
    const auto entry = shared::LookUpEntry(path, shared::FolderListing::FilesOnly);
    if (!entry) {
        digest.error = ENOENT;
        return digest;
    }
    digest.ok = true;
    digest.crc = value;
    digest.size = static_cast<uint32_t>(entry->size);
    return digest;
}

namespace {

std::atomic<uint64_t> filesRead{0};

bool IsHiddenPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return path[slash == std::string::npos ? 0 : slash + 1] == '.';
}

// The size rule and the error-size rule on a probed image; Digested when it passes both.
CheckVerdict SizeVerdict(int32_t width, int32_t height, const CopySettings& settings) {
    if (!MeetsSizeRule(width, height, settings))
        return CheckVerdict::OutOfSize;
    if (!WithinErrorSize(width, height, settings))
        return CheckVerdict::ErrorSize;
    return CheckVerdict::Digested;
}

// The chain on a file read from the disk by each test.
FileCheck CheckFileOnDisk(const std::string& path, JobKind kind, const CopySettings& settings,
                          const ChCRC32& crc) {
    FileCheck check;
    image::ProbeResult image;
    if (kind == JobKind::ImageJob) {
        // The copier shows none of the probe's texts, so the animation search is left out.
        image = image::ProbeImage(path, image::GifAnimationSearch::Skip, ImageTypesOf(settings));
        if (image.kind == image::ImageKind::NotAnImage) {
            // The probe cannot tell a file it could not read from one that is no image; a file
            // that cannot be opened or read (a failing disk) is reported rather than counted as
            // non-image data.
            check.error = ReadError(path);
            check.verdict = check.error ? CheckVerdict::Unreadable : CheckVerdict::NotImage;
            return check;
        }
        check.imageKind = image.kind;
        check.width = image.width;
        check.height = image.height;
        check.verdict = SizeVerdict(check.width, check.height, settings);
        if (check.verdict != CheckVerdict::Digested)
            return check;
    }
    check.verdict = CheckVerdict::Digested;
    check.digest = DigestFile(crc, path);
    return check;
}

// The chain on the bytes of a file read whole: the probe sees the bytes it would read from the
// file, the size is the one its entry had when it was read, the CRC is that of the bytes.
FileCheck CheckWholeFile(std::shared_ptr<WholeFile> file, JobKind kind,
                         const CopySettings& settings, const ChCRC32& crc) {
    FileCheck check;
    image::ProbeResult image;
    if (kind == JobKind::ImageJob) {
        image = image::ProbeImageBytes(file->data.get(), file->size, image::GifAnimationSearch::Skip,
                                       ImageTypesOf(settings));
        if (image.kind == image::ImageKind::NotAnImage) {
            check.verdict = CheckVerdict::NotImage; // it was read, so it is no image
            return check;
        }
        check.imageKind = image.kind;
        check.width = image.width;
        check.height = image.height;
        check.verdict = SizeVerdict(check.width, check.height, settings);
        if (check.verdict != CheckVerdict::Digested)
            return check;
    }
    check.verdict = CheckVerdict::Digested;
    file->crc = crc.UpdateCrc(file->size, 0xFFFFFFFFu, file->data.get()) ^ 0xFFFFFFFFu;
    check.digest.ok = true;
    check.digest.crc = file->crc;
    check.digest.size = static_cast<uint32_t>(file->size);
    check.whole = std::move(file);
    return check;
}

// The check a hint answers for this job, or false when the file must be read: the image job
// needs the probe's answer under the kinds it takes now, and a file that passes the size rules
// (as they stand now) or any file of the other-files job needs the key.
bool CheckFromHint(const SourceHint& hint, JobKind kind, const CopySettings& settings,
                   FileCheck& check) {
    if (kind == JobKind::ImageJob) {
        const std::optional<image::ImageKind> probed = image::ImageKindFromNumber(hint.probe);
        if (!probed || hint.moreTypes != settings.MoreImageTypes)
            return false;
        if (*probed == image::ImageKind::NotAnImage) {
            check.verdict = CheckVerdict::NotImage;
            return true;
        }
        check.imageKind = *probed;
        check.width = hint.width;
        check.height = hint.height;
        check.verdict = SizeVerdict(check.width, check.height, settings);
        // An image the size rules now leave out keeps the key its hint holds, so that the hint
        // noted for it still answers a later job whose rules take it again.
        if (hint.digested) {
            check.digest.ok = true;
            check.digest.crc = hint.crc;
            check.digest.size = hint.size;
        }
        if (check.verdict != CheckVerdict::Digested)
            return true;
    }
    if (!hint.digested)
        return false;
    check.verdict = CheckVerdict::Digested;
    check.digest.ok = true;
    check.digest.crc = hint.crc;
    check.digest.size = hint.size;
    return true;
}

FileCheck CheckFileRead(const std::string& path, JobKind kind, const CopySettings& settings,
                        const ChCRC32& crc, const std::shared_ptr<ReadBuffers>& buffers) {
    filesRead.fetch_add(1, std::memory_order_relaxed);
    // A hidden name is never listed; it keeps the rules of the lookup by path (not found).
    if (IsHiddenPath(path))
        return CheckFileOnDisk(path, kind, settings, crc);
    WholeFileRead read = ReadWholeFile(path, buffers);
    if (read.file)
        return CheckWholeFile(std::move(read.file), kind, settings, crc);
    if (read.error) {
        // It cannot be opened: the probe finds nothing and the digest has nothing to read.
        FileCheck check;
        if (kind == JobKind::ImageJob) {
            check.verdict = CheckVerdict::Unreadable;
            check.error = read.error;
        } else {
            check.verdict = CheckVerdict::Digested;
            check.digest.error = read.error;
        }
        return check;
    }
    return CheckFileOnDisk(path, kind, settings, crc);
}

} // namespace

namespace {

// The chain with hints, on a file whose facts were just taken.
FileCheck CheckWithFacts(const std::string& path, const FileFacts& facts, JobKind kind,
                         const CopySettings& settings, const ChCRC32& crc,
                         const std::shared_ptr<ReadBuffers>& buffers, const SourceHints& hints) {
    if (const SourceHint* hint = hints.Find(path, facts)) {
        FileCheck check;
        if (CheckFromHint(*hint, kind, settings, check)) {
            check.facts = facts;
            check.fromHint = true;
            return check;
        }
    }
    FileCheck check = CheckFileRead(path, kind, settings, crc, buffers);
    check.facts = facts;
    // What was read must be the file the facts describe: a file put in the path's place (or its
    // folder's) between the two is not noted, so no hint ever pairs one file's facts with another
    // file's key.
    if (facts.known) {
        const bool same =
            check.whole ? FactsOfStatus(check.whole->status, facts.takenNs).SameFile(facts)
                        : FactsOf(path).SameFile(facts);
        if (!same)
            check.facts.known = false;
    }
    return check;
}

} // namespace

FileCheck CheckFile(const std::string& path, JobKind kind, const CopySettings& settings,
                    const ChCRC32& crc, const std::shared_ptr<ReadBuffers>& buffers,
                    const SourceHints* hints) {
    if (!hints)
        return CheckFileRead(path, kind, settings, crc, buffers);
    // The facts are taken before the file is read: a change while it is read moves its change
    // time on after them, so the next job reads it again.
    return CheckWithFacts(path, FactsOf(path), kind, settings, crc, buffers, *hints);
}

SourceHint HintOf(const FileCheck& check, JobKind kind, const CopySettings& settings) {
    SourceHint hint;
    const bool unread = check.verdict == CheckVerdict::Unreadable ||
                        (check.verdict == CheckVerdict::Digested && !check.digest.ok);
    if (unread)
        return hint; // facts unknown: nothing to note
    hint.facts = check.facts;
    if (kind == JobKind::ImageJob) {
        hint.moreTypes = settings.MoreImageTypes;
        hint.probe = image::ImageKindNumber(check.verdict == CheckVerdict::NotImage
                                                ? image::ImageKind::NotAnImage
                                                : check.imageKind);
        hint.width = check.width;
        hint.height = check.height;
    }
    // A digested file's key, or the key an image left out by the size rules kept from its hint.
    if (check.digest.ok) {
        hint.digested = true;
        hint.crc = check.digest.crc;
        hint.size = check.digest.size;
    }
    return hint;
}

uint64_t FilesReadByChecks() {
    return filesRead.load(std::memory_order_relaxed);
}

FileJudgement JudgeFile(const FileCheck& check, const CopyList& list, const CopyList* earlier) {
    FileJudgement judged;
    switch (check.verdict) {
    case CheckVerdict::NotImage:
        judged.decision = FileDecision::NotImage;
        return judged;
    case CheckVerdict::Unreadable:
        judged.decision = FileDecision::ReadError;
        judged.error = check.error;
        return judged;
    case CheckVerdict::OutOfSize:
        judged.decision = FileDecision::OutOfSize;
        return judged;
    case CheckVerdict::ErrorSize:
        judged.decision = FileDecision::ErrorSize;
        return judged;
    case CheckVerdict::Digested:
        break;
    }
    // A file that cannot be read has no digest to register: it is reported and left for a
    // later job instead of being entered under a made-up CRC.
    if (!check.digest.ok) {
        judged.decision = FileDecision::ReadError;
        judged.error = check.digest.error;
        return judged;
    }
    judged.key = {check.digest.crc, check.digest.size, check.width, check.height};
    if (list.FindInCopyList(judged.key)) {
        judged.decision = FileDecision::Known;
    } else if (earlier && earlier->FindInCopyList(judged.key)) {
        judged.decision = FileDecision::Known;
        judged.knownEarlier = true;
    } else {
        judged.decision = FileDecision::New;
    }
    return judged;
}

CopyListEntry CopiedFileKey(const FileCopyResult& copy, const std::string& copyPath, JobKind kind,
                            image::ImageTypes types) {
    CopyListEntry key{copy.crc, static_cast<uint32_t>(copy.size), 0, 0};
    if (kind == JobKind::ImageJob) {
        const image::ProbeResult image =
            image::ProbeImage(copyPath, image::GifAnimationSearch::Skip, types);
        key.Width = image.kind == image::ImageKind::NotAnImage ? 0 : image.width;
        key.Height = image.kind == image::ImageKind::NotAnImage ? 0 : image.height;
    }
    return key;
}

FileCheckAhead::FileCheckAhead(JobKind kind, const CopySettings& settings, const ChCRC32& crc,
                               const SourceHints* hints)
    : kind_(kind), settings_(settings), crc_(crc), hints_(hints) {
    try {
        worker_ = std::thread([this] { Work(); });
        threaded_ = true;
    } catch (const std::system_error&) {
        threaded_ = false; // the job still runs, one file after the other
    }
}

FileCheckAhead::~FileCheckAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    roomAhead_.notify_one();
    if (worker_.joinable())
        worker_.join();
    printPool_.reset(); // after the helper, which hands it files
}

void FileCheckAhead::TakeLookPrints(std::function<bool(const CopyListEntry&)> inList) {
    // Without a helper the job checks each file itself and takes its fingerprint when it needs it.
    std::unique_ptr<LookPrintPool> pool;
    if (threaded_) {
        pool = std::make_unique<LookPrintPool>(settings_, LookPrintPool::DefaultWorkers());
        if (!pool->Running())
            pool.reset();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    printsInList_ = std::move(inList);
    printPool_ = std::move(pool);
}

void FileCheckAhead::Start(const std::vector<std::string>& paths) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        paths_ = &paths;
        next_ = 0;
        ready_ = 0;
        taken_ = 0;
        results_.assign(paths.size(), FileCheck{});
        printTickets_.assign(paths.size(), 0);
        bytesAhead_ = 0;
    }
    readySeen_ = 0;
    takenSince_ = 0;
    bytesSince_ = 0;
    roomAhead_.notify_one();
}

std::size_t FileCheckAhead::BytesRead(const FileCheck& check) {
    if (check.fromHint)
        return 0; // answered from its hint: nothing was read
    if (check.whole)
        return check.whole->size;
    return check.verdict == CheckVerdict::Digested && check.digest.ok ? check.digest.size : 0;
}

bool FileCheckAhead::HasRoom(std::size_t files, std::size_t bytes) const {
    return paths_ && next_ < paths_->size() && next_ < taken_ + files && bytesAhead_ < bytes;
}

void FileCheckAhead::ReturnRoom(std::size_t files, std::size_t bytes) {
    taken_ += takenSince_;
    bytesAhead_ -= bytesSince_;
    takenSince_ = 0;
    bytesSince_ = 0;
    if (helperWaiting_ && HasRoom(files, bytes)) {
        helperWaiting_ = false; // woken: it is not woken again before it waits again
        roomAhead_.notify_one();
    }
}

FileCheck FileCheckAhead::Take(std::size_t index) {
    if (!threaded_)
        return CheckFile((*paths_)[index], kind_, settings_, crc_, buffers_, hints_);
    if (index >= readySeen_) {
        std::unique_lock<std::mutex> lock(mutex_);
        // All taken so far goes back before the job waits, so a helper stopped for room goes on.
        ReturnRoom(kAhead, kBytesAhead);
        while (ready_ <= index) {
            jobWaiting_ = true;
            resultReady_.wait(lock);
        }
        jobWaiting_ = false;
        readySeen_ = ready_;
    }
    // Made and left alone by the helper: no lock is needed to take it.
    FileCheck check = std::move(results_[index]);
    // Its fingerprint, when a worker is taking it: waited for only now that the job needs it.
    if (const uint64_t ticket = printTickets_[index]; ticket != 0) {
        check.lookPrint = printPool_->Collect(ticket);
        check.lookPrintTaken = true;
    }
    ++takenSince_;
    bytesSince_ += BytesRead(check);
    // A helper that stopped for want of room is given it back once half the room is free, not
    // for every file taken.
    if (takenSince_ >= kAhead / 2 || bytesSince_ >= kBytesAhead / 2) {
        std::lock_guard<std::mutex> lock(mutex_);
        ReturnRoom(kAhead / 2, kBytesAhead / 2);
    }
    return check;
}

void FileCheckAhead::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    paths_ = nullptr;
    // The bytes read for files the job did not take go now, not with the next folder, and so
    // do their fingerprints.
    results_.clear();
    printTickets_.clear();
    if (printPool_)
        printPool_->ForgetAll();
    ready_ = 0;
    bytesAhead_ = 0;
    readySeen_ = 0;
    takenSince_ = 0;
    bytesSince_ = 0;
}

std::size_t FileCheckAhead::BytesAhead() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytesAhead_ - bytesSince_;
}

void FileCheckAhead::WakeJob() {
    jobWaiting_ = false; // woken: it is not woken again before it waits again
    ++wakeUps_;
    resultReady_.notify_one();
}

std::size_t FileCheckAhead::JobWakeUps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wakeUps_;
}

void FileCheckAhead::Work() {
    OpenFolder folder;
    // With hints, a folder's facts are also taken from its end on a thread of their own.
    FolderFactsAhead factsAhead;
    uint64_t factsGeneration = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!stop_ && !HasRoom(kAhead, kBytesAhead)) {
            // Stopping: a job waiting for what was made is woken first.
            if (jobWaiting_ && ready_ > taken_)
                WakeJob();
            helperWaiting_ = true;
            roomAhead_.wait(lock);
        }
        helperWaiting_ = false;
        if (stop_)
            return;
        const std::size_t index = next_++;
        const std::string path = (*paths_)[index];
        const uint64_t generation = generation_;
        const bool prints = static_cast<bool>(printsInList_);
        std::vector<std::string> newFolder;
        const bool folderChanged = hints_ && generation != factsGeneration;
        if (folderChanged) {
            newFolder = *paths_;
            factsGeneration = generation;
        }
        lock.unlock();
        if (folderChanged)
            factsAhead.Begin(std::move(newFolder)); // the previous folder is left first
        FileCheck check =
            hints_ ? CheckWithFacts(path, factsAhead.Facts(index, folder), kind_, settings_,
                                    crc_, buffers_, *hints_)
                   : CheckFile(path, kind_, settings_, crc_, buffers_);
        // A fingerprint is handed to the pool, whose workers decode while this thread reads on.
        uint64_t ticket = 0;
        if (prints && printPool_) {
            if (LookPrintWanted(check, printsInList_))
                ticket = printPool_->Ask(check, path);
        } else if (prints) {
            TakeLookPrintAhead(check, path, settings_, printsInList_);
        }
        lock.lock();
        if (generation != generation_) {
            if (ticket != 0)
                printPool_->Forget(ticket);
            continue; // the folder was left meanwhile
        }
        const bool fromHint = check.fromHint;
        bytesAhead_ += BytesRead(check);
        results_[index] = std::move(check);
        printTickets_[index] = ticket;
        ready_ = index + 1;
        // A waiting job is woken for a file read from the disk, for a batch of results, and (above)
        // when the helper stops; files answered from their hints gather into batches.
        if (jobWaiting_ && (!fromHint || ready_ - taken_ >= kBatch))
            WakeJob();
    }
}

} // namespace copier
