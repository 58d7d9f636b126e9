// Copying one file without ever overwriting: the data goes into a hidden temporary file in the
// destination folder, which gets the source's access permission bits (read, write, execute; not
// set-user-ID, set-group-ID or sticky) and last-write time and is then linked into place under
// its final name only if nothing exists there. A copy that fails at any point (full disk, no
// permission, source gone) removes the temporary file, so no partial file is ever left under any
// name.
//
// A large source is streamed: read once, from its start to its real end (not to the size it had
// when opened), and every block written is folded into a CRC-32, so the result says exactly which
// bytes the copy holds. A small source is read whole once, before its checks (ReadWholeFile), and
// its copy is written from those bytes: the checks, the digest and the copy then see the same
// bytes by construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "copier/core/crc32.h"

namespace copier {

// Files up to this size are read whole into memory, once, and copied from there; larger ones are
// streamed. Past a few hundred KiB one read more costs less than writing the copy from a buffer
// that another core filled and that no longer sits in its cache, so the bound stays low.
inline constexpr std::size_t kWholeReadLimit = 256 * 1024;

enum class FileCopyStatus {
    Copied,
    TargetExists,  // something exists under the destination name: nothing written
    Failed,        // see `error`
    SourceChanged, // a copy from bytes read earlier: the source is no longer the file they came
                   // from (written to, replaced), so no copy was left
};

struct FileCopyResult {
    FileCopyStatus status = FileCopyStatus::Failed;
    int error = 0;     // errno of the failing step when Failed
    uint32_t crc = 0;  // when Copied: CRC-32 of the bytes the copy holds
    uint64_t size = 0; // when Copied: how many bytes the copy holds
};

// Told of a copy at the moment it gets its name, for the crash journal: Naming just before (its
// data complete and digested, `copy` saying what it holds), NotNamed when the name could not be
// given after all. A job killed at any moment then has no named copy its journal does not hold.
//
// On a file system without unnamed files the copy is written under a hidden temporary name beside
// its destination, and on one without links or a no-replace rename (exFAT through FUSE) the
// destination name is first reserved by an empty file made with O_CREAT|O_EXCL, over which the
// complete temporary is then renamed. Writing tells the watch of such a temporary before it is
// made, so that the journal can name both: a job killed before the rename leaves the temporary
// and perhaps the empty reservation, which RemoveUnfinishedCopy then takes away.
class CopyNamingWatch {
public:
    virtual ~CopyNamingWatch() = default;
    virtual void Writing(const std::string& destination, const std::string& temporaryName) {
        (void)destination;
        (void)temporaryName;
    }
    virtual void Naming(const std::string& destination, const FileCopyResult& copy) = 0;
    virtual void NotNamed(const std::string& destination) = 0;
};

// What creating a copy's file gives its permission bits, so that they are set afterwards only
// where the create did not already give the source's. A file made with the source's bits loses
// those the process umask holds, or, in a folder with a default ACL, takes its bits from that
// ACL instead. The umask is read once, when the rule is made (once per job); whether a folder has
// a default ACL is asked once for each folder in turn. Used by one thread.
class CreateModeRule {
public:
    CreateModeRule();
    // True when a file created in `folder` with the permission bits `mode` gets exactly those.
    bool CreateGives(const std::string& folder, mode_t mode);

private:
    int umask_ = -1;        // -1: unknown, the bits are always set
    std::string aclFolder_; // the folder last asked about
    bool aclFolderKnown_ = false;
    bool aclFolderPlain_ = false; // no default ACL there: the umask alone decides
};

// `modes`, when given, spares setting the permission bits where the create gave them already;
// without it they are always set.
FileCopyResult CopyFileNoOverwrite(const std::string& source, const std::string& destination,
                                   const ChCRC32& crc, CopyNamingWatch* naming = nullptr,
                                   CreateModeRule* modes = nullptr);

// Takes away what a copy killed before it got its name left: when the temporary `temporaryName`
// (a name of the copy's own pattern, in the destination's folder) is still there and no living
// writer holds it, it is removed, and so is an empty regular file under `destination` (the
// reservation; a copy that got its name has no temporary left). True when the temporary was
// there: the copy never got its name, and `destination` names no copy of it.
bool RemoveUnfinishedCopy(const std::string& destination, const std::string& temporaryName);

// Files up to this size are read whole into memory, once, and copied from there; larger ones are
// streamed, so that the memory a job holds stays small.

// Buffers for whole-file reads, kept for reuse. The files are read on one thread and their
// buffers released on another; memory freed that way goes back to the reading thread's heap,
// which the allocator then shrinks and grows again page by page, and a large buffer is mapped
// and unmapped each time. With thousands of files a second, handing the same buffers round is
// much cheaper. Buffers come in sizes of powers of two from kSmallest to kWholeReadLimit.
class ReadBuffers {
public:
    static constexpr std::size_t kSmallest = 64 * 1024;
    static constexpr std::size_t kKeptBytes = 8 * 1024 * 1024; // at most this much kept

    // A buffer of at least `size` bytes (at most kWholeReadLimit) and its capacity.
    std::unique_ptr<unsigned char[]> Take(std::size_t size, std::size_t& capacity);
    // Keeps a buffer that Take gave with `capacity`, or frees it when enough are kept.
    void Give(std::unique_ptr<unsigned char[]> buffer, std::size_t capacity);

private:
    static constexpr std::size_t kSizes = 3; // 64, 128 and 256 KiB
    static_assert(kSmallest << (kSizes - 1) == kWholeReadLimit);
    std::mutex mutex_;
    std::vector<std::unique_ptr<unsigned char[]>> spare_[kSizes];
    std::size_t keptBytes_ = 0;
};

// A file's whole contents, read in one go, and what its directory entry said just before the
// read (type, size, permissions, times, and the inode that tells a replaced file).
struct WholeFile {
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    std::shared_ptr<ReadBuffers> buffers; // where `data` goes back to (none: freed)
    std::size_t capacity = 0;             // of `data`, when it came from `buffers`
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0; // equal to status.st_size
    uint32_t crc = 0;     // CRC-32 of the bytes, once the caller has folded them (the copy's key)
    struct stat status {};
};

// The outcome of ReadWholeFile: the bytes, or why there are none.
struct WholeFileRead {
    std::shared_ptr<WholeFile> file;
    // When there is no `file`: the errno of the open (the file cannot be read at all), or 0 when
    // the file is for the streaming path (larger than kWholeReadLimit, not a regular file, or a
    // read that did not give the size the entry had).
    int error = 0;
};
// `buffers`, when given, lends the buffer.
WholeFileRead ReadWholeFile(const std::string& path,
                            const std::shared_ptr<ReadBuffers>& buffers = nullptr);

// Writes `file` to `destination` as CopyFileNoOverwrite writes a copy (no overwrite, permission
// bits and last-write time of the source, never a partial file). Just before the copy gets its
// name, `sourcePath` is looked up again, asking only for the facts compared with those `file`
// was read with: a source that is gone fails the copy with that errno, and one that is no longer
// the file read (another device or inode, size, write or change time) gives SourceChanged.
// Nothing is synced: the job flushes the file systems once before its list is saved.
FileCopyResult CopyWholeFileNoOverwrite(const WholeFile& file, const std::string& sourcePath,
                                        const std::string& destination,
                                        CopyNamingWatch* naming = nullptr,
                                        CreateModeRule* modes = nullptr);

// A test seam: when set, it is called after each block of data written, with how far into the
// file the copy has come (the bytes copied so far; a copy that keeps holes counts them), and
// returns an errno value to fail the copy with at that point (0 lets it go on).
using FileCopyFaultHook = std::function<int(const std::string& destination, long long copied)>;
void SetFileCopyFaultHook(FileCopyFaultHook hook);

} // namespace copier
