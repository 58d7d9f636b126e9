/*
 * Flushes a finished copy, asks the kernel to drop its cached pages and digests it again, handing
 * back error, CRC and size without judging them; the comparison is the caller's.
 */
#include "copier/core/copy_verify.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "copier/core/crc32.h"
#include "shared/file_system.h"

namespace copier {

#ifdef MIRVANE_TEST_HOOKS
namespace {
CopyReadBackHook& ReadBackHook() {
    static CopyReadBackHook hook;
    return hook;
}
} // namespace

void SetCopyReadBackHook(CopyReadBackHook hook) {
    ReadBackHook() = std::move(hook);
}
#endif

CopyReadBack ReadBackCopy(const std::string& copyPath, const ChCRC32& crc) {
    CopyReadBack back;
    // With O_NOFOLLOW a symbolic link as the last path component makes the open fail, and that
    // comes back as an error.
    const int fd = ::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        back.error = errno;
        return back;
    }
    // Only pages already written to the disk can be dropped from the cache.
    if (const shared::fs::Status synced = shared::fs::SyncFileData(fd); !synced.Ok()) {
        back.error = synced.error;
        ::close(fd);
        return back;
    }
#ifdef MIRVANE_TEST_HOOKS
    if (const CopyReadBackHook& hook = ReadBackHook())
        hook(copyPath);
#endif
#ifdef POSIX_FADV_DONTNEED
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
    // errno is taken before close, which could overwrite it.
    if (!crc.DescriptorCrc(fd, back.crc, back.size))
        back.error = errno;
    ::close(fd);
    return back;
}

} // namespace copier
