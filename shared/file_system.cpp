/*
 * Wraps Linux file calls so that each hands back its errno as a value, and remembers per device
 * which ways of naming a finished file were refused. That memory is shared by the whole process
 * under one mutex: NoteNamingWayRefused moves a device on to a later way, and UsableNamingWay
 * reads where it stands. The naming calls ask a replaceable hook for a fault before they touch the
 * file system, and ReadAt asks another before each read.
 */
#include "shared/file_system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace shared::fs {

namespace {

// Reads errno, so it must be given the result of the call directly, with no other call in between
// that could change errno.
Status FromReturn(int rc) {
    return Status{rc == 0 ? 0 : errno};
}

// An unnamed file can be named through its /proc entry where the kernel refuses the descriptor
// itself to an ordinary user (before Linux 6.10); without /proc it cannot be named at all.
bool ProcFdAvailable() {
    // Checked once per process; later calls reuse the first answer.
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// A static inside the function is built at first use, so the hook is ready whatever the order in
// which other statics are initialised.
ReadFaultHook& FaultHook() {
    static ReadFaultHook hook;
    return hook;
}

NamingFaultHook& NamingHook() {
    static NamingFaultHook hook;
    return hook;
}

int NamingFault(NamingWay way) {
    const NamingFaultHook& hook = NamingHook();
    return hook ? hook(way) : 0;
}

// What each file system refused, by device, and the device of each folder asked about.
struct RefusedNamingWays {
    // Guards both maps; FolderDevice does not lock it itself, so its callers must hold it.
    std::mutex mutex;
    // Keyed by the path as given: two spellings of one folder make two entries that lead to the
    // same device.
    std::map<std::string, dev_t> folderDevices;
    // A device without an entry has refused nothing so far.
    std::map<dev_t, NamingWay> firstUsable;
};

RefusedNamingWays& Refused() {
    static RefusedNamingWays refused;
    return refused;
}

// The device of `folder`, looked up once per folder; false when it cannot be had.
bool FolderDevice(RefusedNamingWays& refused, const std::string& folder, dev_t& device) {
    const auto known = refused.folderDevices.find(folder);
    if (known != refused.folderDevices.end()) {
        device = known->second;
        return true;
    }
    // A failed lookup is not remembered, so the next call for this folder tries again.
    struct stat info {};
    if (::stat(folder.empty() ? "/" : folder.c_str(), &info) != 0)
        return false;
    device = info.st_dev;
    refused.folderDevices.emplace(folder, device);
    return true;
}

} // namespace

NamingWay UsableNamingWay(const std::string& folder) {
    RefusedNamingWays& refused = Refused();
    std::lock_guard<std::mutex> lock(refused.mutex);
    if (refused.firstUsable.empty())
        return NamingWay::UnnamedFile; // nothing refused anywhere: no need to look
    dev_t device = 0;
    if (!FolderDevice(refused, folder, device))
        return NamingWay::UnnamedFile;
    const auto way = refused.firstUsable.find(device);
    return way == refused.firstUsable.end() ? NamingWay::UnnamedFile : way->second;
}

void NoteNamingWayRefused(const std::string& folder, NamingWay way) {
    if (way == NamingWay::Reservation)
        return; // the last resort: nothing after it
    RefusedNamingWays& refused = Refused();
    std::lock_guard<std::mutex> lock(refused.mutex);
    dev_t device = 0;
    if (!FolderDevice(refused, folder, device))
        return;
    // Relies on the enumerators being consecutive and in order of preference: a refused
    // RenameNoReplace (1) gives HardLink (2). Reservation has returned above, so the sum never
    // passes the last enumerator.
    const auto next = static_cast<NamingWay>(static_cast<unsigned char>(way) + 1);
    // A new device starts at UnnamedFile, and the entry is only ever raised. If HardLink is
    // already noted as usable, a late report from another thread that UnnamedFile was refused
    // gives RenameNoReplace and changes nothing.
    NamingWay& usable = refused.firstUsable.try_emplace(device, NamingWay::UnnamedFile).first->second;
    if (usable < next)
        usable = next;
}

void ForgetRefusedNamingWays() {
    RefusedNamingWays& refused = Refused();
    std::lock_guard<std::mutex> lock(refused.mutex);
    refused.folderDevices.clear();
    refused.firstUsable.clear();
}

void SetNamingFaultHook(NamingFaultHook hook) {
    NamingHook() = std::move(hook);
}

void SetReadFaultHook(ReadFaultHook hook) {
    FaultHook() = std::move(hook);
}

Status SyncFileSystemOf(const std::string& path) {
    const int fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status{errno};
    // The status is taken before close, which could overwrite errno.
    const Status status = FromReturn(::syncfs(fd));
    ::close(fd);
    return status;
}

Status SyncFile(int fd) {
    return FromReturn(::fsync(fd));
}

Status SyncFileData(int fd) {
    return FromReturn(::fdatasync(fd));
}

Status SyncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Status{errno};
    const Status status = FromReturn(::fsync(fd));
    ::close(fd);
    return status;
}

// The lock belongs to the open file description, so it lasts until it is unlocked or the last
// descriptor for that description is closed. LOCK_NB makes a held lock fail with EWOULDBLOCK, the
// one error reported as Busy.
LockOutcome TryLockExclusive(int fd) {
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return LockOutcome::Locked;
    return errno == EWOULDBLOCK ? LockOutcome::Busy : LockOutcome::Unsupported;
}

// Loops because pread may return less than asked: for 100 bytes at offset 1000, a first read of 60
// is followed by one for 40 at 1060. On failure the result carries the error together with the
// count of bytes already read.
Result<std::size_t> ReadAt(int fd, void* buffer, std::size_t count, int64_t offset) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        if (const ReadFaultHook& hook = FaultHook())
            if (const int error = hook(fd, offset + static_cast<int64_t>(got)))
                return {got, error};
        const ssize_t n = ::pread(fd, bytes + got, count - got,
                                  static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {got, errno};
        // End of file: the short count goes back with error 0, so a caller that needs all bytes
        // must compare the count as well.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return {got, 0};
}

namespace {

// Unlike ReadAt, this moves the descriptor's file position, which matters to plain reads and
// writes on the same descriptor.
Result<int64_t> SeekTo(int fd, int64_t offset, int whence) {
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0)
        return {-1, errno};
    return {static_cast<int64_t>(at), 0};
}

} // namespace

Result<int64_t> SeekData(int fd, int64_t offset) {
    return SeekTo(fd, offset, SEEK_DATA);
}

Result<int64_t> SeekHole(int fd, int64_t offset) {
    return SeekTo(fd, offset, SEEK_HOLE);
}

Status Resize(int fd, int64_t size) {
    int rc;
    do
        rc = ::ftruncate(fd, static_cast<off_t>(size));
    while (rc != 0 && errno == EINTR);
    return Status{rc == 0 ? 0 : errno};
}

Result<int> OpenUnnamedFile(const std::string& folder, mode_t mode) {
    if (const int fault = NamingFault(NamingWay::UnnamedFile))
        return {-1, fault};
    // Refused before anything is created, since LinkUnnamedFile might later have no path by which
    // to name the file.
    if (!ProcFdAvailable())
        return {-1, EOPNOTSUPP};
    const int fd =
        ::open(folder.empty() ? "/" : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0)
        return {fd, 0};
    // Kernels and file systems without unnamed files answer in several ways.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return {-1, EOPNOTSUPP};
    // Other errors, such as EACCES or ENOSPC, pass through unchanged, so they are not mistaken for
    // a missing feature.
    return {-1, errno};
}

// Tries to link the descriptor itself first and falls back to its /proc path when that gives
// ENOENT or EPERM. EEXIST and other errors end the call at once.
Status LinkUnnamedFile(int fd, const std::string& destination) {
    if (const int fault = NamingFault(NamingWay::UnnamedFile))
        return Status{fault};
    // Shared by all threads; relaxed order is enough because the flag guards no other data, and a
    // stale false costs only one more failed linkat.
    static std::atomic<bool> emptyPathRefused{false};
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, destination.c_str(), AT_EMPTY_PATH) == 0)
            return {};
        if (errno != ENOENT && errno != EPERM)
            return Status{errno};
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes linkat name the file it leads to
    // rather than the link.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return Status{errno};
    // Set only after the /proc path has worked. ENOENT above can also mean that the destination's
    // folder is missing; then this second link fails too, and the first way stays in use for later
    // files.
    emptyPathRefused.store(true, std::memory_order_relaxed);
    return {};
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
    if (const int fault = NamingFault(NamingWay::RenameNoReplace))
        return Status{fault};
    return FromReturn(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
}

// Unlike a rename, this leaves `from` in place, so the temporary name still has to be removed
// afterwards.
Status HardLink(const std::string& from, const std::string& to) {
    if (const int fault = NamingFault(NamingWay::HardLink))
        return Status{fault};
    return FromReturn(::link(from.c_str(), to.c_str()));
}

Status SetMode(int fd, mode_t mode) {
    return FromReturn(::fchmod(fd, mode));
}

Status SetWriteTime(int fd, const struct timespec& writeTime) {
    // The first element is the access time, which UTIME_OMIT leaves alone; the second is the write
    // time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, writeTime};
    return FromReturn(::futimens(fd, times));
}

int ProcessUmask() {
    // umask() itself sets the mask it reads: another thread creating a file meanwhile would get
    // the wrong bits, so the mask is read where the kernel shows it (Linux 4.7 and later).
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr)
        return -1;
    // Stays -1 when no line matches, as on a kernel that does not list the mask.
    int mask = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned value = 0;
        // %o reads the digits as octal, so "0022" becomes 18, the value of 022.
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<int>(value & 0777);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// A null buffer of size 0 asks only for the attribute's length, which is enough to tell whether it
// is there.
int HasDefaultAcl(const std::string& folder) {
    const ssize_t size =
        ::getxattr(folder.empty() ? "/" : folder.c_str(), "system.posix_acl_default", nullptr, 0);
    if (size >= 0)
        return size > 0 ? 1 : 0;
    // ENODATA means no default ACL and ENOTSUP no support for the attribute, both a certain no;
    // other errors, such as EACCES, leave the question open.
    return errno == ENODATA || errno == ENOTSUP ? 0 : -1;
}

} // namespace shared::fs
