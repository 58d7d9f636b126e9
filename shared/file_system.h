// The platform's file-system calls that go beyond plain open, read, write and close: syncing,
// advisory locks, positioned reads, unnamed files and how they get a name, no-replace renames and
// a file's permission bits and times. Every caller in the cores goes through here, so a port to
// another system has one file to rewrite. Failures come back as values (the errno of the failing
// step), never as exceptions or a global to read later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <sys/types.h>

namespace shared::fs {

// The outcome of a call: 0, or the errno value of the step that failed.
struct [[nodiscard]] Status {
    int error = 0;
    bool Ok() const { return error == 0; }
};

// A value, or the errno value that kept it from being had.
template <typename T> struct [[nodiscard]] Result {
    T value{};
    int error = 0;
    bool Ok() const { return error == 0; }
};

// Flushes everything cached for the file system that holds `path` (a folder or a file).
Status SyncFileSystemOf(const std::string& path);
// Flushes an open file's data and metadata (full), or its data and what is needed to read it.
Status SyncFile(int fd);
Status SyncFileData(int fd);
// Flushes a folder's entries, so that a name made or removed in it survives a power cut.
Status SyncFolder(const std::string& folder);

// An exclusive advisory lock on an open file, never waiting. Busy: another open file
// description holds it. Unsupported: the file system keeps no such locks.
enum class LockOutcome { Locked, Busy, Unsupported };
LockOutcome TryLockExclusive(int fd);

// Reads up to `count` bytes at `offset` without moving the file position; fewer only at the end
// of the file. Interrupted reads are resumed.
Result<std::size_t> ReadAt(int fd, void* buffer, std::size_t count, int64_t offset);

// Where a file's data lies, for a copy that keeps its holes. SeekData: the first offset at or
// after `offset` that holds data; SeekHole: the first offset at or after `offset` in a hole (the
// end of the file counts as one). ENXIO when `offset` is at or past the end, or, for SeekData,
// when only a hole follows. EINVAL or EOPNOTSUPP when the file system cannot tell.
Result<int64_t> SeekData(int fd, int64_t offset);
Result<int64_t> SeekHole(int fd, int64_t offset);
// Sets an open file's size: cut off, or extended by a hole.
Status Resize(int fd, int64_t size);

// A test seam: when set, it is called before each positioned read with the descriptor and the
// offset, and returns an errno value to fail that read with (0 lets it go on), as a failing disk
// would. Set it before any thread that reads is started.
using ReadFaultHook = std::function<int(int fd, int64_t offset)>;
void SetReadFaultHook(ReadFaultHook hook);

// A file without a name in `folder`, open for writing, which LinkUnnamedFile can name once it is
// complete. EOPNOTSUPP when the file system (or the system) has no such files; the caller then
// writes a temporary file under a name of its own. `mode` is the permission the create asks for
// (the process umask, or the folder's default ACL, then takes bits away).
Result<int> OpenUnnamedFile(const std::string& folder, mode_t mode = 0600);
// Gives an unnamed file the name `destination`, only if nothing exists under it (EEXIST).
Status LinkUnnamedFile(int fd, const std::string& destination);

// Renames `from` to `to` only if nothing exists under `to` (EEXIST). EINVAL or ENOSYS when the
// file system cannot rename without replacing.
Status RenameNoReplace(const std::string& from, const std::string& to);
// A second name `to` for the file `from`, only if nothing exists under `to` (EEXIST).
Status HardLink(const std::string& from, const std::string& to);

// The ways a complete file can get its name without replacing anything, from the first choice to
// the last resort: an unnamed file linked in, a temporary renamed without replacing, a temporary
// hard-linked, and a temporary renamed over an empty file first made under the name with
// O_CREAT|O_EXCL (the reservation: for file systems without links or a no-replace rename, such as
// exFAT through FUSE).
enum class NamingWay : unsigned char { UnnamedFile, RenameNoReplace, HardLink, Reservation };
// The first way not yet refused on the file system that holds `folder`. What a file system
// refused is remembered for the life of the process, so that later files, in any folder on it,
// go straight to the way that works: one look at a folder's file system per folder, none per file.
NamingWay UsableNamingWay(const std::string& folder);
// Notes that the file system holding `folder` refused `way` as unsupported.
void NoteNamingWayRefused(const std::string& folder, NamingWay way);
// Forgets what file systems refused (for tests).
void ForgetRefusedNamingWays();

// A test seam: when set, it is called first in OpenUnnamedFile, LinkUnnamedFile, RenameNoReplace
// and HardLink with the way the call serves, and returns an errno value to fail that call with
// (0 lets it go on), so that a file system without those calls can be met anywhere. Set it
// before any thread that copies is started.
using NamingFaultHook = std::function<int(NamingWay way)>;
void SetNamingFaultHook(NamingFaultHook hook);

// Sets an open file's permission bits.
Status SetMode(int fd, mode_t mode);
// Sets an open file's last-write time, leaving its last-access time as it is.
Status SetWriteTime(int fd, const struct timespec& writeTime);

// The process's file mode creation mask, read without changing it (from /proc/self/status), or
// -1 where the system does not tell it.
int ProcessUmask();
// Whether files made in `folder` take their permission bits from a default ACL rather than from
// the umask: 1 when the folder has one, 0 when it has none (or its file system has no ACLs), -1
// when that cannot be told.
int HasDefaultAcl(const std::string& folder);

} // namespace shared::fs
