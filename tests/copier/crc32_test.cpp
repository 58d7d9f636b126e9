/*
 * Checks the CRC-32 code against known values, zlib's crc32 and its own byte-at-a-time loop, first
 * on memory and then on files. The memory tests share one helper that applies the start value and
 * final inversion, which UpdateCrc leaves to its caller. The file tests write their inputs into a
 * temporary folder and also pin down what a failed read reports.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <zlib.h>

#include "copier/core/copy_job.h"
#include "copier/core/crc32.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::ChCRC32;
using testsupport::TempFolder;
using testsupport::WriteFile;

// UpdateCrc takes and returns the raw running value, so the inversion at both ends happens here.
// With n = 0 the start value comes back unchanged and 0xFFFFFFFF ^ 0xFFFFFFFF gives 0.
uint32_t Digest(const ChCRC32& crc, const void* data, std::size_t n) {
    return crc.UpdateCrc(n, 0xFFFFFFFFu, data) ^ 0xFFFFFFFFu;
}

TEST(ChCRC32Test, TableAndCheckValue) {
    const ChCRC32 crc;
    EXPECT_EQ(crc.Table()[0], 0u);
    EXPECT_EQ(crc.Table()[1], 0x77073096u);
    EXPECT_EQ(crc.Table()[255], 0x2D02EF8Du);
    EXPECT_EQ(Digest(crc, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc.UpdateCrcReference(9, 0xFFFFFFFFu, "123456789") ^ 0xFFFFFFFFu, 0xCBF43926u);
    EXPECT_EQ(Digest(crc, "", 0), 0u);
}

TEST(ChCRC32Test, EqualsZlibAndTheTableLoopAtEveryLengthAndAlignment) {
    const ChCRC32 crc;
    std::mt19937 random(20261215);
    // The furthest read ends at 15 + 4096 = 4111, inside the 4176 bytes allocated.
    std::vector<unsigned char> buffer(4096 + 16 + 64);
    for (auto& b : buffer)
        b = static_cast<unsigned char>(random());
    int mismatches = 0;
    for (std::size_t align = 0; align < 16; ++align) {
        for (std::size_t n = 0; n <= 4096; ++n) {
            const unsigned char* p = buffer.data() + align;
            // zlib inverts at the start and end itself, so its result from 0 compares directly
            // with Digest.
            const uint32_t expected = static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
            const uint32_t fast = Digest(crc, p, n);
            // Names at most the first nine mismatches, while the count goes on for the final
            // check.
            if (fast != expected && ++mismatches < 10)
                ADD_FAILURE() << "length " << n << " alignment " << align;
            if (n % 97 == 0) { // the byte loop is slow; every 97th length is plenty
                EXPECT_EQ(crc.UpdateCrcReference(n, 0xFFFFFFFFu, p) ^ 0xFFFFFFFFu, expected);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "fast path: " << ChCRC32::FastPathName();
}

TEST(ChCRC32Test, RunningValueCarriesAcrossSplitsLikeOneCall) {
    const ChCRC32 crc;
    std::mt19937 random(7);
    std::vector<unsigned char> data(100000);
    for (auto& b : data)
        b = static_cast<unsigned char>(random());
    const uint32_t whole = Digest(crc, data.data(), data.size());
    // Each split must stay below data.size(), or the unsigned subtraction for the second part
    // would wrap.
    for (std::size_t split : {1u, 15u, 63u, 64u, 255u, 256u, 257u, 8192u, 65537u}) {
        uint32_t v = crc.UpdateCrc(split, 0xFFFFFFFFu, data.data());
        // The raw value goes in as it came out; inverting between the parts would break the chain.
        v = crc.UpdateCrc(data.size() - split, v, data.data() + split);
        EXPECT_EQ(v ^ 0xFFFFFFFFu, whole) << split;
    }
}

TEST(ChCRC32Test, FileCrcOfLargeFilesEmptyFilesAndMissingFiles) {
    TempFolder dir;
    const ChCRC32 crc;
    std::mt19937 random(3);
    for (std::size_t size : {0u, 8191u, 8192u, 8193u, 300000u, 1048576u + 5u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string path = dir / ("f" + std::to_string(size));
        WriteFile(path, bytes);
        // Starts at 1 because the empty file's CRC is 0: a FileCrc that returned true without
        // storing anything would be noticed.
        uint32_t value = 1;
        ASSERT_TRUE(crc.FileCrc(path, value));
        EXPECT_EQ(value,
                  static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                              static_cast<uInt>(bytes.size()))))
            << size;
    }
    // A failed FileCrc must leave the caller's value alone.
    uint32_t untouched = 0x12345678u;
    EXPECT_FALSE(crc.FileCrc(dir / "missing", untouched));
    EXPECT_EQ(untouched, 0x12345678u);
    EXPECT_FALSE(crc.FileCrc(dir.Path(), untouched)); // a folder cannot be read as a file
}

TEST(DigestFileTest, SizeComesFromTheDirectoryEntry) {
    TempFolder dir;
    const ChCRC32 crc;
    WriteFile(dir / "nine", "123456789");
    const copier::FileDigest d = copier::DigestFile(crc, dir / "nine");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.crc, 0xCBF43926u);
    EXPECT_EQ(d.size, 9u);
    const copier::FileDigest missing = copier::DigestFile(crc, dir / "gone");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.crc, 0xFFFFFFFFu);
    WriteFile(dir / ".hidden", "x"); // the listing rules: a hidden file has no entry
    EXPECT_FALSE(copier::DigestFile(crc, dir / ".hidden").ok);
}

} // namespace
