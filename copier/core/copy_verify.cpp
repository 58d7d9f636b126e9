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
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    static constexpr std::size_t kBlock = 256 * 1024;
    static thread_local unsigned char buffer[kBlock];
    uint32_t value = 0xFFFFFFFFu;
    uint64_t size = 0;
    for (;;) {
        const shared::fs::Result<std::size_t> got =
            shared::fs::ReadAt(fd, buffer, kBlock, static_cast<int64_t>(size));
        if (!got.Ok()) {
            back.error = got.error;
            break;
        }
        if (got.value == 0)
            break;
        value = crc.UpdateCrc(got.value, value, buffer);
        size += got.value;
    }
    ::close(fd);
    back.crc = value ^ 0xFFFFFFFFu;
    back.size = size;
    return back;
}

} // namespace copier
