#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include "copier/core/file_copy.h"
#include "scratch_mount.h"
#include "sparse_file.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::FileCopyResult;
using copier::FileCopyStatus;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

FileCopyResult CopyFileNoOverwrite(const std::string& source, const std::string& destination) {
    static const copier::ChCRC32 crc;
    return copier::CopyFileNoOverwrite(source, destination, crc);
}

struct HookReset {
    ~HookReset() { copier::SetFileCopyFaultHook(nullptr); }
};

TEST(FileCopyTest, CopiesContentsPermissionBitsAndLastWriteTime) {
    TempFolder dir;
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + 7);
    WriteFile(dir / "src/a.bin", big);
    ASSERT_EQ(chmod((dir / "src/a.bin").c_str(), 0640), 0);
    testsupport::SetModifiedTime(dir / "src/a.bin", 1000000000);
    testsupport::MakeFolders(dir / "dst");
    const auto r = CopyFileNoOverwrite(dir / "src/a.bin", dir / "dst/a.bin");
    ASSERT_EQ(r.status, FileCopyStatus::Copied) << r.error;
    EXPECT_EQ(ReadFile(dir / "dst/a.bin"), big);
    // The copy tells which bytes it holds.
    EXPECT_EQ(r.size, big.size());
    EXPECT_EQ(r.crc,
              crc32(0, reinterpret_cast<const Bytef*>(big.data()), static_cast<uInt>(big.size())));
    struct stat st {};
    ASSERT_EQ(stat((dir / "dst/a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(copiertest::NamesIn(dir / "dst"), std::vector<std::string>{"a.bin"});
}

TEST(FileCopyTest, CopiesPermissionBitsWithoutSetuidSetgidOrSticky) {
    // As root, a set-user-ID program owned by someone else would otherwise become a root-owned
    // set-user-ID program in the archive.
    TempFolder dir;
    testsupport::MakeFolders(dir / "dst");
    const struct {
        mode_t source;
        mode_t copy;
    } cases[] = {{06755, 0755}, {04700, 0700}, {02750, 0750}, {01644, 0644}, {07777, 0777}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string name = std::to_string(c.source);
        WriteFile(dir / name, "program");
        if (geteuid() == 0) {
            ASSERT_EQ(chown((dir / name).c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod((dir / name).c_str(), c.source), 0);
        ASSERT_EQ(CopyFileNoOverwrite(dir / name, dir / ("dst/" + name)).status,
                  FileCopyStatus::Copied);
        struct stat st {};
        ASSERT_EQ(stat((dir / ("dst/" + name)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.copy);
    }
}

struct UmaskSet {
    explicit UmaskSet(mode_t mask) : old(::umask(mask)) {}
    ~UmaskSet() { ::umask(old); }
    mode_t old;
};

// Gives `folder` a default ACL that grants the owner everything and others nothing: files made
// in it then take their bits from the ACL (0644 asked gives 0600), not from the umask. False
// where the file system has no ACLs.
bool GiveDefaultAcl(const std::string& folder) {
    // The kernel's ACL layout: a version word, then (tag, permissions, id) per entry.
    struct Entry {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    const uint32_t version = 2;
    const Entry entries[] = {
        {0x01, 7, 0xFFFFFFFFu}, {0x04, 0, 0xFFFFFFFFu}, {0x20, 0, 0xFFFFFFFFu}};
    char value[sizeof version + sizeof entries];
    std::memcpy(value, &version, sizeof version);
    std::memcpy(value + sizeof version, entries, sizeof entries);
    return ::setxattr(folder.c_str(), "system.posix_acl_default", value, sizeof value, 0) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

TEST(FileCopyTest, CopiesGetTheSourcesBitsWhereTheCreateAloneWouldNot) {
    // The bits are set after the create only where the umask or a default ACL would change
    // them: each copy, from memory or streamed, must end with exactly the source's bits.
    TempFolder dir;
    static const copier::ChCRC32 crc;
    const mode_t masks[] = {022, 077, 0, 027};
    const mode_t modes[] = {0644, 0600, 0755, 0777, 0640, 0400, 0};
    int n = 0;
    for (const mode_t mask : masks) {
        const UmaskSet set(mask);
        copier::CreateModeRule rule; // reads the umask now, as a job does when it starts
        for (const mode_t mode : modes) {
            SCOPED_TRACE(std::to_string(mask) + " " + std::to_string(mode));
            const std::string name = std::to_string(n++);
            WriteFile(dir / ("src/" + name), "bytes " + name);
            ASSERT_EQ(chmod((dir / ("src/" + name)).c_str(), mode), 0);
            testsupport::MakeFolders(dir / "dst");
            const copier::WholeFileRead read = copier::ReadWholeFile(dir / ("src/" + name));
            ASSERT_TRUE(read.file) << read.error;
            EXPECT_EQ(copier::CopyWholeFileNoOverwrite(*read.file, dir / ("src/" + name),
                                                       dir / ("dst/w" + name), nullptr, &rule)
                          .status,
                      FileCopyStatus::Copied);
            EXPECT_EQ(ModeOf(dir / ("dst/w" + name)), mode);
            EXPECT_EQ(copier::CopyFileNoOverwrite(dir / ("src/" + name), dir / ("dst/s" + name),
                                                  crc, nullptr, &rule)
                          .status,
                      FileCopyStatus::Copied);
            EXPECT_EQ(ModeOf(dir / ("dst/s" + name)), mode);
        }
    }
}

TEST(FileCopyTest, AFolderWithADefaultAclStillGivesCopiesTheSourcesBits) {
    // The umask alone would give 0644 here; the ACL takes the group's and others' bits. One rule
    // goes from a plain folder to the ACL's and back, as a job goes from folder to folder.
    TempFolder dir;
    testsupport::MakeFolders(dir / "plain");
    testsupport::MakeFolders(dir / "acl");
    if (!GiveDefaultAcl(dir / "acl"))
        GTEST_SKIP() << "no ACLs on this file system";
    const UmaskSet set(022);
    copier::CreateModeRule rule;
    WriteFile(dir / "src", "bytes");
    ASSERT_EQ(chmod((dir / "src").c_str(), 0644), 0);
    const copier::WholeFileRead read = copier::ReadWholeFile(dir / "src");
    ASSERT_TRUE(read.file) << read.error;
    for (const char* target : {"plain/a", "acl/a", "plain/b", "acl/b"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(
            copier::CopyWholeFileNoOverwrite(*read.file, dir / "src", dir / target, nullptr, &rule)
                .status,
            FileCopyStatus::Copied);
        EXPECT_EQ(ModeOf(dir / target), 0644u);
    }
}

TEST(FileCopyTest, RefusesAnExistingTarget) {
    TempFolder dir;
    WriteFile(dir / "a", "new");
    WriteFile(dir / "b", "old");
    EXPECT_EQ(CopyFileNoOverwrite(dir / "a", dir / "b").status, FileCopyStatus::TargetExists);
    EXPECT_EQ(ReadFile(dir / "b"), "old");
    testsupport::MakeFolders(dir / "c");
    EXPECT_EQ(CopyFileNoOverwrite(dir / "a", dir / "c").status, FileCopyStatus::TargetExists);
}

TEST(FileCopyTest, FailuresPartWayLeaveNoFileAtAll) {
    TempFolder dir;
    HookReset reset;
    WriteFile(dir / "src", std::string(1 << 20, 'x'));
    testsupport::MakeFolders(dir / "dst");
    copier::SetFileCopyFaultHook([](const std::string&, long long copied) {
        return copied > 0 ? ENOSPC : 0; // fails after the first block went in
    });
    const auto r = CopyFileNoOverwrite(dir / "src", dir / "dst/out");
    EXPECT_EQ(r.status, FileCopyStatus::Failed);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_TRUE(copiertest::NamesIn(dir / "dst").empty());
}

TEST(FileCopyTest, ASourceGrowingDuringTheCopyIsCopiedToItsRealEndAndDigestedAsCopied) {
    TempFolder dir;
    HookReset reset;
    const std::string first(600 * 1024, 'a');
    WriteFile(dir / "src", first);
    testsupport::MakeFolders(dir / "dst");
    // After the first block has gone in, the source is appended to and its first byte rewritten
    // (already copied, so the copy keeps the old one).
    const std::string tail(100 * 1024, 'b');
    copier::SetFileCopyFaultHook([&](const std::string&, long long copied) {
        if (copied > 0 && ReadFile(dir / "src").size() == first.size()) {
            WriteFile(dir / "src", "Z" + first.substr(1) + tail);
        }
        return 0;
    });
    const auto r = CopyFileNoOverwrite(dir / "src", dir / "dst/out");
    ASSERT_EQ(r.status, FileCopyStatus::Copied) << r.error;
    const std::string copy = ReadFile(dir / "dst/out");
    EXPECT_EQ(copy, first + tail);
    EXPECT_EQ(r.size, copy.size());
    EXPECT_EQ(r.crc, crc32(0, reinterpret_cast<const Bytef*>(copy.data()),
                           static_cast<uInt>(copy.size())));
}

TEST(FileCopyTest, MissingSourceOrFolderFails) {
    TempFolder dir;
    WriteFile(dir / "a", "x");
    EXPECT_EQ(CopyFileNoOverwrite(dir / "none", dir / "b").error, ENOENT);
    EXPECT_EQ(CopyFileNoOverwrite(dir / "a", dir / "no/b").status, FileCopyStatus::Failed);
}

TEST(FileCopyTest, FullFileSystemLeavesNoPartialFile) {
    TempFolder dir;
    testsupport::MakeFolders(dir / "small");
    copiertest::ScratchMount mount;
    if (!mount.Mount(dir / "small", 256))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    WriteFile(dir / "big", std::string(1 << 20, 'y'));
    const auto r = CopyFileNoOverwrite(dir / "big", dir / "small/big");
    EXPECT_EQ(r.status, FileCopyStatus::Failed);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_TRUE(copiertest::NamesIn(dir / "small").empty());
    ASSERT_TRUE(mount.Resize(4096));
    EXPECT_EQ(CopyFileNoOverwrite(dir / "big", dir / "small/big").status, FileCopyStatus::Copied);
    EXPECT_EQ(ReadFile(dir / "small/big"), std::string(1 << 20, 'y'));
}

uint32_t Crc32Of(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(FileCopyTest, ASparseFileKeepsItsHolesAndItsBytesAndCrc) {
    // Data at the start, middle and end; at the end only; none at all; data up to a hole at the
    // end. Each copy reads as the source, its CRC is of the whole file (holes as zeros), and the
    // holes take no blocks in the copy.
    using copiertest::kSparseSize;
    using copiertest::SparsePiece;
    const auto pieces = copiertest::SparsePieces();
    const struct {
        const char* name;
        std::vector<SparsePiece> pieces;
    } cases[] = {
        {"three", pieces},
        {"end-only", {pieces[2]}},
        {"all-hole", {}},
        {"trailing-hole", {pieces[0], pieces[1]}},
    };
    TempFolder dir;
    testsupport::MakeFolders(dir / "dst");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir / c.name;
        const std::string bytes = copiertest::MakeSparseFile(source, kSparseSize, c.pieces);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kSparseSize));
        if (copiertest::AllocatedBytes(source) >= kSparseSize / 2)
            GTEST_SKIP() << "the test folder's file system makes no sparse files";
        const std::string copy = dir / ("dst/" + std::string(c.name));
        const auto r = CopyFileNoOverwrite(source, copy);
        ASSERT_EQ(r.status, FileCopyStatus::Copied) << r.error;
        EXPECT_EQ(r.size, static_cast<uint64_t>(kSparseSize));
        EXPECT_EQ(r.crc, Crc32Of(bytes));
        EXPECT_TRUE(ReadFile(copy) == bytes);
        EXPECT_LT(copiertest::AllocatedBytes(copy), 1024 * 1024);
    }
}

TEST(FileCopyTest, AFileWithoutHolesStaysWhole) {
    // The plain copy still serves a file whose blocks are all there, and a sparse file whose hole
    // a fault hook meets mid-way fails with nothing left behind.
    TempFolder dir;
    testsupport::MakeFolders(dir / "dst");
    std::string dense(1024 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < dense.size(); ++i)
        dense[i] = static_cast<char>(i % 251);
    WriteFile(dir / "dense.bin", dense);
    const auto r = CopyFileNoOverwrite(dir / "dense.bin", dir / "dst/dense.bin");
    ASSERT_EQ(r.status, FileCopyStatus::Copied) << r.error;
    EXPECT_EQ(r.crc, Crc32Of(dense));
    EXPECT_EQ(ReadFile(dir / "dst/dense.bin"), dense);
    EXPECT_GE(copiertest::AllocatedBytes(dir / "dst/dense.bin"),
              static_cast<int64_t>(dense.size()) / 2);

    const std::string sparse = dir / "sparse.bin";
    copiertest::MakeSparseFile(sparse, copiertest::kSparseSize, copiertest::SparsePieces());
    HookReset reset;
    copier::SetFileCopyFaultHook([](const std::string&, long long copied) {
        return copied > copiertest::kSparseSize / 2 ? EIO : 0;
    });
    const auto failed = CopyFileNoOverwrite(sparse, dir / "dst/sparse.bin");
    EXPECT_EQ(failed.status, FileCopyStatus::Failed);
    EXPECT_EQ(failed.error, EIO);
    EXPECT_EQ(copiertest::NamesIn(dir / "dst"), std::vector<std::string>{"dense.bin"});
}

} // namespace
