#include "copier/core/file_check.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "shared/file_system.h"
#include "shared/folder_listing.h"
#include "image/codec/fingerprint.h"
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
    shared::ProbeResult image;
    if (kind == JobKind::ImageJob) {
        // The copier shows none of the probe's texts, so the animation search is left out.
        image = shared::ProbeImage(path, shared::GifAnimationSearch::Skip, ImageTypesOf(settings));
        if (image.kind == shared::NotAnImage) {
            // The probe cannot tell a file it could not read from one that is no image; a file
            // that cannot be opened or read (a failing disk) is reported rather than counted as
            // non-image data.
            check.error = ReadError(path);
            check.verdict = check.error ? CheckVerdict::Unreadable : CheckVerdict::NotImage;
            return check;
        }
        check.width = image.width;
        check.height = image.height;
        check.verdict = SizeVerdict(check.width, check.height, settings);
        if (check.verdict != CheckVerdict::Digested)
            return check;
    }
    check.verdict = CheckVerdict::Digested;
    check.digest = DigestFile(crc, path);
    if (kind == JobKind::ImageJob && settings.LookAlikes && check.digest.ok)
        check.lookPrint = lister::FingerprintImageFile(path, image);
    return check;
}

// The chain on the bytes of a file read whole: the probe sees the bytes it would read from the
// file, the size is the one its entry had when it was read, the CRC is that of the bytes.
FileCheck CheckWholeFile(std::shared_ptr<WholeFile> file, JobKind kind,
                         const CopySettings& settings, const ChCRC32& crc) {
    FileCheck check;
    shared::ProbeResult image;
    if (kind == JobKind::ImageJob) {
        image = shared::ProbeImageBytes(
            file->data.get(), file->size, shared::GifAnimationSearch::Skip, ImageTypesOf(settings));
        if (image.kind == shared::NotAnImage) {
            check.verdict = CheckVerdict::NotImage; // it was read, so it is no image
            return check;
        }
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
    if (kind == JobKind::ImageJob && settings.LookAlikes)
        check.lookPrint = lister::FingerprintImageFile({}, image, file->data.get(), file->size);
    check.whole = std::move(file);
    return check;
}

} // namespace

FileCheck CheckFile(const std::string& path, JobKind kind, const CopySettings& settings,
                    const ChCRC32& crc, const std::shared_ptr<ReadBuffers>& buffers) {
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

CopyListEntry CopiedFileKey(const FileCopyResult& copy, const std::string& copyPath, JobKind kind,
                            shared::ImageTypes types) {
    CopyListEntry key{copy.crc, static_cast<uint32_t>(copy.size), 0, 0};
    if (kind == JobKind::ImageJob) {
        const shared::ProbeResult image =
            shared::ProbeImage(copyPath, shared::GifAnimationSearch::Skip, types);
        key.Width = image.kind == shared::NotAnImage ? 0 : image.width;
        key.Height = image.kind == shared::NotAnImage ? 0 : image.height;
    }
    return key;
}

FileCheckAhead::FileCheckAhead(JobKind kind, const CopySettings& settings, const ChCRC32& crc)
    : kind_(kind), settings_(settings), crc_(crc) {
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
}

void FileCheckAhead::Start(const std::vector<std::string>& paths) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        paths_ = &paths;
        next_ = 0;
        taken_ = 0;
        results_.assign(paths.size(), FileCheck{});
        ready_.assign(paths.size(), 0);
        bytesAhead_ = 0;
    }
    roomAhead_.notify_one();
}

std::size_t FileCheckAhead::BytesRead(const FileCheck& check) {
    if (check.whole)
        return check.whole->size;
    return check.verdict == CheckVerdict::Digested && check.digest.ok ? check.digest.size : 0;
}

bool FileCheckAhead::HasRoom(std::size_t files, std::size_t bytes) const {
    return paths_ && next_ < paths_->size() && next_ < taken_ + files && bytesAhead_ < bytes;
}

FileCheck FileCheckAhead::Take(std::size_t index) {
    if (!threaded_)
        return CheckFile((*paths_)[index], kind_, settings_, crc_, buffers_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_[index]) {
        jobWaiting_ = true;
        resultReady_.wait(lock, [&] { return ready_[index] != 0; });
        jobWaiting_ = false;
    }
    taken_ = index + 1;
    FileCheck check = std::move(results_[index]);
    bytesAhead_ -= BytesRead(check);
    // A helper that stopped for want of room is woken once half the room is free again, not
    // for every file taken: each wake-up costs both threads a trip through the kernel.
    const bool wake = helperWaiting_ && HasRoom(kAhead / 2, kBytesAhead / 2);
    lock.unlock();
    if (wake)
        roomAhead_.notify_one();
    return check;
}

void FileCheckAhead::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    paths_ = nullptr;
    // The bytes read for files the job did not take go now, not with the next folder.
    results_.clear();
    ready_.clear();
    bytesAhead_ = 0;
}

std::size_t FileCheckAhead::BytesAhead() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytesAhead_;
}

void FileCheckAhead::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!stop_ && !HasRoom(kAhead, kBytesAhead)) {
            helperWaiting_ = true;
            roomAhead_.wait(lock, [&] { return stop_ || HasRoom(kAhead, kBytesAhead); });
            helperWaiting_ = false;
        }
        if (stop_)
            return;
        const std::size_t index = next_++;
        const std::string path = (*paths_)[index];
        const uint64_t generation = generation_;
        lock.unlock();
        FileCheck check = CheckFile(path, kind_, settings_, crc_, buffers_);
        lock.lock();
        if (generation != generation_)
            continue; // the folder was left meanwhile
        bytesAhead_ += BytesRead(check);
        results_[index] = std::move(check);
        ready_[index] = 1;
        if (jobWaiting_)
            resultReady_.notify_one();
    }
}

} // namespace copier
