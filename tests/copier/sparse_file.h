// Sparse files for the copier's tests: a file of a given size that holds data only in a few
// pieces and holes elsewhere, and how many bytes of the disk a file takes.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace copiertest {

struct SparsePiece {
    int64_t offset;
    std::string bytes;
};

// Writes `pieces` at their offsets into a new file of `size` bytes, the rest left as holes, and
// returns every byte the file reads as (holes read as zeros). Empty on failure.
inline std::string MakeSparseFile(const std::string& path, int64_t size,
                                  const std::vector<SparsePiece>& pieces) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return {};
    std::string whole(static_cast<std::size_t>(size), '\0');
    bool ok = ::ftruncate(fd, size) == 0;
    for (const SparsePiece& piece : pieces) {
        ok = ok && ::pwrite(fd, piece.bytes.data(), piece.bytes.size(), piece.offset) ==
                       static_cast<ssize_t>(piece.bytes.size());
        whole.replace(static_cast<std::size_t>(piece.offset), piece.bytes.size(), piece.bytes);
    }
    ok = ::close(fd) == 0 && ok;
    return ok ? whole : std::string();
}

// The bytes of the disk the file takes (its blocks), or -1.
inline int64_t AllocatedBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

// A few KiB of data at the start, the middle and the end of a 64 MiB file.
inline constexpr int64_t kSparseSize = 64 * 1024 * 1024;
inline std::vector<SparsePiece> SparsePieces() {
    auto piece = [](int64_t offset, std::size_t count, char salt) {
        std::string bytes(count, '\0');
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<char>(i * 13 + salt);
        return SparsePiece{offset, bytes};
    };
    return {piece(0, 4096, 1), piece(kSparseSize / 2 + 100, 8000, 2),
            piece(kSparseSize - 3000, 3000, 3)};
}

} // namespace copiertest
