#include "copier/core/crc32.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copier/core/crc32_fold.h"
#include "shared/file_system.h"

namespace copier {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Slicing tables: table k advances a byte's contribution by k more zero bytes, so sixteen bytes
// fold with sixteen independent look-ups instead of a chain of sixteen dependent ones.
struct SlicingTables {
    uint32_t t[16][256];
};

const SlicingTables& Slicing() {
    static const SlicingTables tables = [] {
        SlicingTables s{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ ((value & 1u) ? kPolynomial : 0u);
            s.t[0][i] = value;
        }
        for (int k = 1; k < 16; ++k)
            for (int i = 0; i < 256; ++i)
                s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFFu];
        return s;
    }();
    return tables;
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v); // little-endian processors only, as the fold paths
    return v;
}

uint32_t UpdateSlicing16(uint32_t crc, const uint8_t* p, std::size_t n) {
    const auto& t = Slicing().t;
    while (n >= 16) {
        const uint32_t a = Load32(p) ^ crc;
        const uint32_t b = Load32(p + 4);
        const uint32_t c = Load32(p + 8);
        const uint32_t d = Load32(p + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        p += 16;
        n -= 16;
    }
    while (n-- > 0)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

enum class FastPath { Slicing16, Pclmul, Vpclmul };

FastPath DetectFastPath() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("pclmul") &&
        __builtin_cpu_supports("sse4.1"))
        return FastPath::Vpclmul;
    if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"))
        return FastPath::Pclmul;
#endif
    return FastPath::Slicing16;
}

FastPath ChosenFastPath() {
    static const FastPath path = DetectFastPath();
    return path;
}

} // namespace

ChCRC32::ChCRC32() {
    std::memcpy(table_.data(), Slicing().t[0], sizeof(uint32_t) * 256);
}

uint32_t ChCRC32::UpdateCrcReference(std::size_t count, uint32_t crc, const void* bytes) const {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ table_[(p[i] ^ crc) & 0xFFu];
    return crc;
}

uint32_t ChCRC32::UpdateCrc(std::size_t count, uint32_t crc, const void* bytes) const {
    const auto* p = static_cast<const uint8_t*>(bytes);
#if defined(__x86_64__) || defined(__i386__)
    const FastPath path = ChosenFastPath();
    if (path != FastPath::Slicing16 && count >= kFoldMinimum) {
        // The fold works on whole 16-byte blocks; the few bytes after them go through the tables.
        const std::size_t folded = count & ~std::size_t{15};
        crc = (path == FastPath::Vpclmul && folded >= kFoldWideMinimum)
                  ? CrcFoldVpclmul(crc, p, folded)
                  : CrcFoldPclmul(crc, p, folded);
        p += folded;
        count -= folded;
    }
#endif
    return UpdateSlicing16(crc, p, count);
}

const char* ChCRC32::FastPathName() {
    switch (ChosenFastPath()) {
    case FastPath::Vpclmul:
        return "vpclmulqdq";
    case FastPath::Pclmul:
        return "pclmulqdq";
    case FastPath::Slicing16:
        break;
    }
    return "slicing-by-16";
}

bool ChCRC32::FileCrc(const std::string& path, uint32_t& crc) const {
    // O_NONBLOCK: a FIFO put where a file was listed must not stop the reader in open(); it is
    // no file to digest. A regular file reads the same with the flag as without.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        const int saved = statted ? EINVAL : errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    uint64_t size = 0;
    const bool read = DescriptorCrc(fd, crc, size);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return read;
}

bool ChCRC32::DescriptorCrc(int fd, uint32_t& crc, uint64_t& size) const {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // Larger blocks than the classic 8192 bytes: the result is the same, the calls fewer.
    static constexpr std::size_t kBlock = 256 * 1024;
    static thread_local uint8_t buffer[kBlock];
    uint32_t value = 0xFFFFFFFFu;
    size = 0;
    for (;;) {
        // Through the file-system layer, whose test seam plays a failing disk.
        const shared::fs::Result<std::size_t> got =
            shared::fs::ReadAt(fd, buffer, kBlock, static_cast<int64_t>(size));
        if (!got.Ok()) {
            errno = got.error;
            return false;
        }
        if (got.value == 0)
            break;
        value = UpdateCrc(got.value, value, buffer);
        size += got.value;
    }
    crc = value ^ 0xFFFFFFFFu;
    return true;
}

} // namespace copier
