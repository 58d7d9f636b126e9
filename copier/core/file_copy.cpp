#include "copier/core/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/sendfile.h>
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

// Copies `size` bytes from the start of `in` to `out`: in the kernel where it can
// (copy_file_range, then sendfile), through a buffer otherwise. 0 or an errno value.
int CopyData(int in, int out, off_t size, const std::string& destination) {
    long long copied = 0;
    const auto fault = [&]() -> int {
        const FileCopyFaultHook& hook = FaultHook();
        return hook ? hook(destination, copied) : 0;
    };
    bool kernelCopy = true;
    bool useSendfile = false;
    while (kernelCopy && copied < size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<long long>(size - copied, 1 << 30));
        const ssize_t n = useSendfile ? ::sendfile(out, in, nullptr, want)
                                      : ::copy_file_range(in, nullptr, out, nullptr, want, 0);
        if (n > 0) {
            copied += n;
            if (const int e = fault())
                return e;
            continue;
        }
        if (n == 0)
            break; // the source got shorter; the rest is read below until its real end
        if (errno == EINTR)
            continue;
        if (!useSendfile && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                             errno == EOPNOTSUPP || errno == EBADF)) {
            useSendfile = true;
            continue;
        }
        if (useSendfile && (errno == EINVAL || errno == ENOSYS)) {
            kernelCopy = false;
            break;
        }
        return errno;
    }
    // The buffered path: a file system without kernel copies, or a source that changed size.
    static thread_local char buffer[1 << 17];
    for (;;) {
        const ssize_t got = ::pread(in, buffer, sizeof buffer, copied);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += put;
        }
        copied += got;
        if (const int e = fault())
            return e;
    }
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

FileCopyResult CopyFileNoOverwrite(const std::string& source, const std::string& destination) {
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

    if (const int e = CopyData(in.Get(), out.Get(), st.st_size, destination))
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
        return {FileCopyStatus::Copied, 0};
    }
    if (const int e = out.Close())
        return discard(e);
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) ==
        0)
        return {FileCopyStatus::Copied, 0};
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
    return {FileCopyStatus::Copied, 0};
}

} // namespace copier
