#include "copier/core/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include "shared/file_system.h"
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

// Writes all `count` bytes; 0 or an errno value.
int WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t put = ::write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

// Copies `in` from its start to its real end into `out`, folding every byte written into the
// CRC: one read serves the copy and the digest of what the copy holds, which may differ from
// what an earlier look at the source saw if the source changed meanwhile. 0 or an errno value.
int CopyData(int in, int out, const ChCRC32& crc, const std::string& destination,
             FileCopyResult& result) {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    static constexpr std::size_t kBlock = 256 * 1024;
    static thread_local unsigned char buffer[kBlock];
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
        if (const int e = WriteAll(out, buffer, static_cast<std::size_t>(got)))
            return e;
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

// Writes all `count` bytes at `offset`; 0 or an errno value.
int WriteAllAt(int fd, const unsigned char* bytes, std::size_t count, int64_t offset) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t put = ::pwrite(fd, bytes + done, count - done,
                                     static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

// Folds `count` zero bytes into a running CRC: a hole reads as zeros, so the digest of a copy
// that keeps its holes is the digest of the whole file.
uint32_t FoldZeros(const ChCRC32& crc, uint32_t value, int64_t count) {
    static constexpr std::size_t kZeros = 64 * 1024;
    static const unsigned char zeros[kZeros] = {};
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(count, kZeros));
        value = crc.UpdateCrc(n, value, zeros);
        count -= static_cast<int64_t>(n);
    }
    return value;
}

// A file with fewer blocks than its size needs has holes (or is packed by its file system), the
// same guess cp makes before it looks for them; a file without holes takes the plain copy.
bool MayHaveHoles(const struct stat& st) {
    return st.st_size > 0 && st.st_blocks < st.st_size / 512;
}

constexpr int kHolesUnknown = -1;

// Copies only the data of `in` into `out`, at the same offsets, and gives the copy the source's
// size, so its holes stay holes and take no blocks. The CRC covers the whole file, holes as
// zeros, and size and CRC tell what the copy holds, as a plain copy does. kHolesUnknown, before
// anything is read, where the file system cannot tell data from holes; else 0 or an errno value.
int CopyDataExtents(int in, int out, const ChCRC32& crc, const std::string& destination,
                    FileCopyResult& result) {
    static constexpr std::size_t kBlock = 256 * 1024;
    static thread_local unsigned char buffer[kBlock];
    uint32_t value = 0xFFFFFFFFu;
    int64_t position = 0; // the source up to here is in the copy or the digest
    for (;;) {
        const shared::fs::Result<int64_t> data = shared::fs::SeekData(in, position);
        if (!data.Ok() && data.error == ENXIO)
            break; // a hole, or nothing, up to the end
        if (!data.Ok())
            return position == 0 && (data.error == EINVAL || data.error == EOPNOTSUPP)
                       ? kHolesUnknown
                       : data.error;
        const shared::fs::Result<int64_t> hole = shared::fs::SeekHole(in, data.value);
        if (!hole.Ok() && hole.error == ENXIO)
            break; // cut short meanwhile
        if (!hole.Ok())
            return hole.error;
        if (data.value > position)
            value = FoldZeros(crc, value, data.value - position);
        position = data.value;
        while (position < hole.value) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<int64_t>(hole.value - position, kBlock));
            const shared::fs::Result<std::size_t> got =
                shared::fs::ReadAt(in, buffer, want, position);
            if (!got.Ok())
                return got.error;
            if (got.value == 0)
                break; // cut short meanwhile
            if (const int e = WriteAllAt(out, buffer, got.value, position))
                return e;
            value = crc.UpdateCrc(got.value, value, buffer);
            position += static_cast<int64_t>(got.value);
            if (const FileCopyFaultHook& hook = FaultHook())
                if (const int e = hook(destination, position))
                    return e;
            if (got.value < want)
                break;
        }
        if (position < hole.value)
            break; // the end came early: nothing lies beyond it
    }
    // The hole at the end, if the file still reaches past what was read.
    struct stat now {};
    if (::fstat(in, &now) != 0)
        return errno;
    const int64_t end = std::max<int64_t>(position, now.st_size);
    value = FoldZeros(crc, value, end - position);
    if (const shared::fs::Status sized = shared::fs::Resize(out, end); !sized.Ok())
        return sized.error;
    result.crc = value ^ 0xFFFFFFFFu;
    result.size = static_cast<uint64_t>(end);
    return 0;
}

// Hidden names of the copy's temporaries: ".mirvane-", 16 hexadecimal digits, ".part".
constexpr std::string_view kTemporaryPrefix = ".mirvane-";
constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::size_t kTemporaryDigits = 16;

std::string TemporaryName() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".mirvane-%016llx.part",
                  static_cast<unsigned long long>(random()));
    return name;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return false;
    const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
    return std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

FileCopyResult Failed(int error) {
    return FileCopyResult{FileCopyStatus::Failed, error};
}

FileCopyResult TargetExists() {
    return FileCopyResult{FileCopyStatus::TargetExists, EEXIST};
}

// A naming step's error: an existing name, or a failure.
FileCopyResult NotNamedFor(int error) {
    return error == EEXIST ? TargetExists() : Failed(error);
}

// Still the empty file made as the reservation `made` under `path`, not followed through a link.
bool IsOurReservation(const std::string& path, const struct stat& made) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == made.st_dev &&
           now.st_ino == made.st_ino && now.st_size == 0;
}

using shared::fs::NamingWay;

// The destination side of a copy. The data goes into an unnamed file in the destination folder
// (O_TMPFILE), or where the file system has none into a hidden temporary name, and gets the
// destination name only when it is complete, so no partial file is ever seen under its name;
// whatever fails on the way removes it. The ways a file system refuses are remembered for it
// (shared::fs::UsableNamingWay), so each is tried once per file system, not once per file.
class PendingCopy {
public:
    PendingCopy(const std::string& destination, CopyNamingWatch* naming, CreateModeRule* modes)
        : destination_(destination), folder_(shared::WithoutLastComponent(destination)),
          naming_(naming), modes_(modes) {}
    ~PendingCopy() { Discard(); }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    // 0 or an errno value. `mode` is the source's: an unnamed file is made with its access bits
    // when the rule says the create keeps them, so that KeepAttributes need not set them.
    int Open(mode_t mode) {
        way_ = shared::fs::UsableNamingWay(OpenFolder());
        if (way_ == NamingWay::UnnamedFile) {
            const mode_t access = mode & 0777;
            const bool given = modes_ != nullptr && modes_->CreateGives(OpenFolder(), access);
            const shared::fs::Result<int> unnamed =
                shared::fs::OpenUnnamedFile(OpenFolder(), given ? access : 0600);
            if (unnamed.Ok()) {
                out_.Reset(unnamed.value);
                modeGiven_ = given;
                return 0;
            }
            if (unnamed.error != EOPNOTSUPP && unnamed.error != ENOENT)
                return unnamed.error;
            if (unnamed.error == EOPNOTSUPP)
                Refused(NamingWay::UnnamedFile);
        }
        return OpenTemporary();
    }
    int Fd() const { return out_.Get(); }

    // The source's access permission bits and last-write time. 0 or an errno value.
    // The access bits only: a set-user-ID or set-group-ID program would run as the copier's user
    // (root, say) rather than its owner, and a sticky bit means nothing on an archived file.
    int KeepAttributes(const struct stat& source) {
        if (!modeGiven_)
            if (const shared::fs::Status mode =
                    shared::fs::SetMode(out_.Get(), source.st_mode & 0777);
                !mode.Ok())
                return mode.error;
        return shared::fs::SetWriteTime(out_.Get(), source.st_mtim).error;
    }

    // Gives the complete file its name, if nothing exists under it.
    FileCopyResult Name(const FileCopyResult& copied) {
        if (temporary_.empty())
            return NameUnnamed(copied);
        if (const int e = out_.Close())
            return Failed(e);
        return NameTemporary(copied);
    }

private:
    std::string OpenFolder() const { return folder_.empty() ? "/" : folder_; }

    void Refused(NamingWay way) {
        shared::fs::NoteNamingWayRefused(OpenFolder(), way);
        const auto next = static_cast<NamingWay>(static_cast<unsigned char>(way) + 1);
        way_ = std::max(way_, next);
    }

    // A hidden temporary beside the destination, held locked while it is written (see
    // RemoveUnfinishedCopy); the watch hears of it first, so a journal can name it.
    int OpenTemporary() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryName();
            if (naming_ != nullptr)
                naming_->Writing(destination_, name);
            temporary_ = shared::JoinPath(folder_, name);
            out_.Reset(::open(temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            const int error = errno;
            if (out_.Valid()) {
                (void)shared::fs::TryLockExclusive(out_.Get());
                return 0;
            }
            temporary_.clear();
            if (error != EEXIST)
                return error;
        }
        return EEXIST;
    }

    FileCopyResult NameUnnamed(const FileCopyResult& copied) {
        if (const int e = shared::fs::LinkUnnamedFile(out_.Get(), destination_).error) {
            // Unnamed files that cannot be linked: the next copies go through a temporary.
            if (e == EPERM || e == EOPNOTSUPP)
                Refused(NamingWay::UnnamedFile);
            return NotNamedFor(e);
        }
        if (const int e = out_.Close()) {
            ::unlink(destination_.c_str()); // the data may not have reached the disk
            return Failed(e);
        }
        return copied;
    }

    // The temporary named in the first way the file system allows.
    FileCopyResult NameTemporary(const FileCopyResult& copied) {
        way_ = std::max(way_, NamingWay::RenameNoReplace);
        if (way_ == NamingWay::RenameNoReplace) {
            const shared::fs::Status renamed = shared::fs::RenameNoReplace(temporary_, destination_);
            if (renamed.Ok()) {
                temporary_.clear();
                return copied;
            }
            if (renamed.error != EINVAL && renamed.error != ENOSYS)
                return NotNamedFor(renamed.error);
            Refused(NamingWay::RenameNoReplace);
        }
        if (way_ == NamingWay::HardLink) {
            // link() refuses an existing name too; the temporary goes in Discard.
            const shared::fs::Status linked = shared::fs::HardLink(temporary_, destination_);
            if (linked.Ok())
                return copied;
            if (linked.error != EPERM && linked.error != EOPNOTSUPP && linked.error != ENOSYS)
                return NotNamedFor(linked.error);
            Refused(NamingWay::HardLink);
        }
        return RenameOverReservation(copied);
    }

    // The last resort: the name is reserved by an empty file that only this call can have made
    // (O_CREAT|O_EXCL), and the complete temporary is renamed over it, so nothing but our own
    // empty file is ever replaced.
    FileCopyResult RenameOverReservation(const FileCopyResult& copied) {
        FileDescriptor reserved(::open(destination_.c_str(),
                                       O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!reserved.Valid())
            return NotNamedFor(errno);
        struct stat made {};
        if (::fstat(reserved.Get(), &made) != 0) {
            const int e = errno;
            ::unlink(destination_.c_str());
            return Failed(e);
        }
        // Asked again just before the rename: a file another program put there after removing
        // the reservation is its own and stays.
        if (!IsOurReservation(destination_, made))
            return TargetExists();
        if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
            const int e = errno;
            if (IsOurReservation(destination_, made))
                ::unlink(destination_.c_str());
            return Failed(e);
        }
        temporary_.clear();
        return copied;
    }

    void Discard() {
        out_.Reset();
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
    }

    const std::string& destination_;
    const std::string folder_;
    CopyNamingWatch* const naming_;
    CreateModeRule* const modes_;
    bool modeGiven_ = false; // the file was made with the source's access bits, and kept them
    NamingWay way_ = NamingWay::UnnamedFile;
    std::string temporary_; // the hidden name while it has one
    FileDescriptor out_;
};

// The same file as when it was read: the same inode, size and change time (a write, a truncation
// or a change of its permissions moves the change time on).
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Looks `path` up again (links followed) and tells whether it is still the file `was` describes
// (SameFile). The facts a read took on its open descriptor stand for the file read; this one
// look by name, asking only for the fields compared, catches a source written to or replaced
// since. 0 or an errno value.
int LookAgain(const std::string& path, const struct stat& was, bool& same) {
#ifdef STATX_INO
    constexpr unsigned kWanted = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    struct statx now {};
    if (::statx(AT_FDCWD, path.c_str(), 0, kWanted, &now) == 0) {
        if ((now.stx_mask & kWanted) == kWanted) {
            same = makedev(now.stx_dev_major, now.stx_dev_minor) == was.st_dev &&
                   now.stx_ino == was.st_ino &&
                   static_cast<int64_t>(now.stx_size) == static_cast<int64_t>(was.st_size) &&
                   now.stx_mtime.tv_sec == was.st_mtim.tv_sec &&
                   static_cast<long>(now.stx_mtime.tv_nsec) == was.st_mtim.tv_nsec &&
                   now.stx_ctime.tv_sec == was.st_ctim.tv_sec &&
                   static_cast<long>(now.stx_ctime.tv_nsec) == was.st_ctim.tv_nsec;
            return 0;
        }
        // A file system that did not give every field: asked the old way below.
    } else if (errno != ENOSYS && errno != EPERM) {
        return errno;
    }
#endif
    struct stat looked {};
    if (::stat(path.c_str(), &looked) != 0)
        return errno;
    same = SameFile(looked, was);
    return 0;
}

// Names the copy, telling the watch before and, when the name could not be given, after.
FileCopyResult NameWatched(PendingCopy& out, const FileCopyResult& copied,
                           const std::string& destination, CopyNamingWatch* naming) {
    if (naming != nullptr)
        naming->Naming(destination, copied);
    FileCopyResult named = out.Name(copied);
    if (naming != nullptr && named.status != FileCopyStatus::Copied)
        naming->NotNamed(destination);
    return named;
}

} // namespace

bool RemoveUnfinishedCopy(const std::string& destination, const std::string& temporaryName) {
    if (!IsTemporaryName(temporaryName))
        return false; // not a name of ours: a journal edited by hand must not remove files
    const std::string temporary =
        shared::JoinPath(shared::WithoutLastComponent(destination), temporaryName);
    FileDescriptor held(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!held.Valid() || ::fstat(held.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false; // gone: the copy got its name, or its failure removed it
    if (shared::fs::TryLockExclusive(held.Get()) == shared::fs::LockOutcome::Busy)
        return false; // a living writer's
    ::unlink(temporary.c_str());
    struct stat reserved {};
    if (::lstat(destination.c_str(), &reserved) == 0 && S_ISREG(reserved.st_mode) &&
        reserved.st_size == 0)
        ::unlink(destination.c_str());
    return true;
}

CreateModeRule::CreateModeRule() : umask_(shared::fs::ProcessUmask()) {}

bool CreateModeRule::CreateGives(const std::string& folder, mode_t mode) {
    if (umask_ < 0 || (mode & static_cast<mode_t>(umask_)) != 0)
        return false;
    if (!aclFolderKnown_ || folder != aclFolder_) {
        aclFolder_ = folder;
        aclFolderKnown_ = true;
        aclFolderPlain_ = shared::fs::HasDefaultAcl(folder) == 0;
    }
    return aclFolderPlain_;
}

void SetFileCopyFaultHook(FileCopyFaultHook hook) {
    FaultHook() = std::move(hook);
}

FileCopyResult CopyFileNoOverwrite(const std::string& source, const std::string& destination,
                                   const ChCRC32& crc, CopyNamingWatch* naming,
                                   CreateModeRule* modes) {
    // O_NONBLOCK: a FIFO put where the source was must not stop the job in open(); it is then
    // refused as no regular file. A regular file reads the same with the flag as without.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.Valid())
        return Failed(errno);
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0)
        return Failed(errno);
    if (!S_ISREG(st.st_mode))
        return Failed(EINVAL);
    struct stat existing {};
    if (::lstat(destination.c_str(), &existing) == 0)
        return TargetExists();

    PendingCopy out(destination, naming, modes);
    if (const int e = out.Open(st.st_mode))
        return Failed(e);
    FileCopyResult copied{FileCopyStatus::Copied, 0};
    int copyError = kHolesUnknown;
    if (MayHaveHoles(st))
        copyError = CopyDataExtents(in.Get(), out.Fd(), crc, destination, copied);
    if (copyError == kHolesUnknown)
        copyError = CopyData(in.Get(), out.Fd(), crc, destination, copied);
    if (copyError != 0)
        return Failed(copyError);
    if (const int e = out.KeepAttributes(st))
        return Failed(e);
    return NameWatched(out, copied, destination, naming);
}

std::unique_ptr<unsigned char[]> ReadBuffers::Take(std::size_t size, std::size_t& capacity) {
    std::size_t kind = 0;
    capacity = kSmallest;
    while (capacity < size && kind + 1 < kSizes) {
        capacity *= 2;
        ++kind;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_[kind].empty()) {
            auto buffer = std::move(spare_[kind].back());
            spare_[kind].pop_back();
            keptBytes_ -= capacity;
            return buffer;
        }
    }
    return std::make_unique_for_overwrite<unsigned char[]>(capacity);
}

void ReadBuffers::Give(std::unique_ptr<unsigned char[]> buffer, std::size_t capacity) {
    std::size_t kind = 0;
    for (std::size_t c = kSmallest; c < capacity && kind + 1 < kSizes; c *= 2)
        ++kind;
    std::lock_guard<std::mutex> lock(mutex_);
    if (buffer && keptBytes_ + capacity <= kKeptBytes) {
        spare_[kind].push_back(std::move(buffer));
        keptBytes_ += capacity;
    }
}

WholeFile::~WholeFile() {
    if (buffers)
        buffers->Give(std::move(data), capacity);
}

WholeFileRead ReadWholeFile(const std::string& path, const std::shared_ptr<ReadBuffers>& buffers) {
    WholeFileRead read;
    // O_NONBLOCK: a FIFO put where a file was listed must not stop the reader; it is no regular
    // file and goes to the streaming path, which fails it as before.
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.Valid()) {
        read.error = errno;
        return read;
    }
    auto file = std::make_shared<WholeFile>();
    if (::fstat(in.Get(), &file->status) != 0 || !S_ISREG(file->status.st_mode) ||
        file->status.st_size < 0 || static_cast<uint64_t>(file->status.st_size) > kWholeReadLimit)
        return read;
    file->size = static_cast<std::size_t>(file->status.st_size);
    if (buffers) {
        file->data = buffers->Take(file->size, file->capacity);
        file->buffers = buffers;
    } else {
        file->data = std::make_unique_for_overwrite<unsigned char[]>(file->size ? file->size : 1);
    }
    const shared::fs::Result<std::size_t> got =
        shared::fs::ReadAt(in.Get(), file->data.get(), file->size, 0);
    if (!got.Ok()) {
        // A read error (a failing disk) fails the file: it must be reported and tried again by
        // a later job, never taken for a file that is no image.
        read.error = got.error;
        return read;
    }
    if (got.value < file->size)
        return read; // shrunk meanwhile: the streaming path sees to it
    read.file = std::move(file);
    return read;
}

FileCopyResult CopyWholeFileNoOverwrite(const WholeFile& file, const std::string& sourcePath,
                                        const std::string& destination, CopyNamingWatch* naming,
                                        CreateModeRule* modes) {
    // No look for an existing destination first: the naming step refuses an existing name, and
    // the caller then chooses another.
    PendingCopy out(destination, naming, modes);
    if (const int e = out.Open(file.status.st_mode))
        return Failed(e);
    // In blocks, as a streamed copy goes, so that the fault hook meets both paths alike.
    static constexpr std::size_t kBlock = 256 * 1024;
    for (std::size_t done = 0; done < file.size;) {
        const std::size_t count = std::min(kBlock, file.size - done);
        if (const int e = WriteAll(out.Fd(), file.data.get() + done, count))
            return Failed(e);
        done += count;
        if (const FileCopyFaultHook& hook = FaultHook())
            if (const int e = hook(destination, static_cast<long long>(done)))
                return Failed(e);
    }
    if (const int e = out.KeepAttributes(file.status))
        return Failed(e);
    // The copy holds the bytes read; the source must still be that file for the copy to stand
    // for it. A source written to since it was read is left for a later job, as a streamed copy
    // whose bytes differ from the checked ones is.
    bool same = false;
    if (const int e = LookAgain(sourcePath, file.status, same))
        return Failed(e);
    if (!same)
        return FileCopyResult{FileCopyStatus::SourceChanged, 0};
    return NameWatched(out, FileCopyResult{FileCopyStatus::Copied, 0, file.crc, file.size},
                       destination, naming);
}

} // namespace copier
