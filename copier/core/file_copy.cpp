#include "copier/core/file_copy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "shared/path_text.h"

namespace copier {

namespace {

FileCopyFaultHook& FaultHook() {
    static FileCopyFaultHook hook;
    return hook;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now and reports the close's own error (delayed write errors show up here).
    int Close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

// Copies `in` from its start to its real end into `out`, folding every byte written into the
// CRC: one read serves the copy and the digest of what the copy holds, which may differ from
// what an earlier look at the source saw if the source changed meanwhile. 0 or an errno value.
int CopyData(int in, int out, const ChCRC32& crc, const std::string& destination,
             FileCopyResult& result) {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    static constexpr std::size_t kBlock = 256 * 1024;
    static thread_local char buffer[kBlock];
    uint32_t value = 0xFFFFFFFFu;
    long long copied = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, kBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += put;
        }
        value = crc.UpdateCrc(static_cast<std::size_t>(got), value, buffer);
        copied += got;
        if (const FileCopyFaultHook& hook = FaultHook())
            if (const int e = hook(destination, copied))
                return e;
    }
    result.crc = value ^ 0xFFFFFFFFu;
    result.size = static_cast<uint64_t>(copied);
    return 0;
}

bool ProcFdAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

std::string TemporaryName(const std::string& folder) {
    static std::mt19937_64 random{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".mirvane-%016llx.part",
                  static_cast<unsigned long long>(random()));
    return shared::JoinPath(folder, name);
}

} // namespace

void SetFileCopyFaultHook(FileCopyFaultHook hook) {
    FaultHook() = std::move(hook);
}

FileCopyResult CopyFileNoOverwrite(const std::string& source, const std::string& destination,
                                   const ChCRC32& crc) {
    const auto failed = [](int error) { return FileCopyResult{FileCopyStatus::Failed, error}; };
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid())
        return failed(errno);
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode))
        return failed(EINVAL);
    struct stat existing {};
    if (::lstat(destination.c_str(), &existing) == 0)
        return {FileCopyStatus::TargetExists, EEXIST};

    const std::string folder = shared::WithoutLastComponent(destination);
    const std::string openFolder = folder.empty() ? "/" : folder;
    // Preferred: an unnamed file in the destination folder that gets its name only when it is
    // complete. Elsewhere a hidden temporary name, removed on failure.
    std::string temporary;
    FileDescriptor out;
    if (ProcFdAvailable())
        out.Reset(::open(openFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!out.Valid()) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT &&
            ProcFdAvailable())
            return failed(errno);
        for (int attempt = 0; attempt < 100 && !out.Valid(); ++attempt) {
            temporary = TemporaryName(folder);
            out.Reset(::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            if (!out.Valid() && errno != EEXIST)
                return failed(errno);
        }
        if (!out.Valid())
            return failed(EEXIST);
    }
    const auto discard = [&](int error) {
        out.Reset();
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        return failed(error);
    };

    FileCopyResult copied{FileCopyStatus::Copied, 0};
    if (const int e = CopyData(in.Get(), out.Get(), crc, destination, copied))
        return discard(e);
    // The access bits only: a set-user-ID or set-group-ID program would run as the copier's user
    // (root, say) rather than its owner, and a sticky bit means nothing on an archived file.
    if (::fchmod(out.Get(), st.st_mode & 0777) != 0)
        return discard(errno);
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (::futimens(out.Get(), times) != 0)
        return discard(errno);

    if (temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(out.Get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return errno == EEXIST ? FileCopyResult{FileCopyStatus::TargetExists, EEXIST}
                                   : discard(errno);
        if (const int e = out.Close()) {
            ::unlink(destination.c_str()); // the data may not have reached the disk
            return failed(e);
        }
        return copied;
    }
    if (const int e = out.Close())
        return discard(e);
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) ==
        0)
        return copied;
    if (errno == EEXIST) {
        ::unlink(temporary.c_str());
        return {FileCopyStatus::TargetExists, EEXIST};
    }
    if (errno != EINVAL && errno != ENOSYS)
        return discard(errno);
    // A file system without the no-replace rename: link() also refuses an existing name.
    if (::link(temporary.c_str(), destination.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        return e == EEXIST ? FileCopyResult{FileCopyStatus::TargetExists, EEXIST} : failed(e);
    }
    ::unlink(temporary.c_str());
    return copied;
}

} // namespace copier
