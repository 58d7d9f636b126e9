// ChCRC32: the CRC-32 the copy list identifies files by (reflected, polynomial EDB88320, the one
// zlib computes). The 256-word table of the classic byte-at-a-time loop is kept and serves as the
// reference; the working path folds with carry-less multiplication where the processor has it
// (checked at run time) and uses slicing-by-16 tables elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace copier {

class ChCRC32 {
public:
    ChCRC32();

    // Folds `count` bytes into the running value `crc` (not inverted; a digest starts from
    // FFFFFFFF and inverts at the end) and returns the new running value.
    uint32_t UpdateCrc(std::size_t count, uint32_t crc, const void* bytes) const;

    // The plain table loop, one byte at a time: the definition the fast paths are tested against.
    uint32_t UpdateCrcReference(std::size_t count, uint32_t crc, const void* bytes) const;

    // The CRC-32 of the whole file. False, with `crc` unwritten, when the file cannot be opened
    // or a read fails part way.
    bool FileCrc(const std::string& path, uint32_t& crc) const;
    // The CRC-32 of what the open descriptor `fd` holds from its start to its end, and the count
    // of bytes read. False (errno set), with `crc` unwritten, when a read fails part way. The
    // descriptor stays open.
    bool DescriptorCrc(int fd, uint32_t& crc, uint64_t& size) const;

    // The classic table: entry i is i shifted right eight times, folding in EDB88320.
    const std::array<uint32_t, 256>& Table() const { return table_; }

    // Which implementation UpdateCrc uses on this processor ("vpclmulqdq", "pclmulqdq",
    // "slicing-by-16"), for the benchmark's report.
    static const char* FastPathName();

private:
    std::array<uint32_t, 256> table_{};
};

} // namespace copier
