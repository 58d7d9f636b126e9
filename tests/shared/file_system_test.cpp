/*
 * Exercises the file system wrappers on real files in a temporary folder and checks both the
 * returned errno value and what is left on disk. The tests build on their own earlier steps, so
 * order matters: a file renamed away or a lock still held decides what the next call must answer.
 * Descriptors opened here belong to the test, which closes them itself.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = shared::fs;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Every call that may refuse gives the reason back as its value, and refuses without harm.
TEST(FileSystemSeamTest, NamingCallsNeverReplaceAndSayWhy) {
    TempFolder dir;
    WriteFile(dir / "a", "first");
    WriteFile(dir / "b", "second");
    EXPECT_EQ(fs::RenameNoReplace(dir / "a", dir / "b").error, EEXIST);
    EXPECT_EQ(fs::HardLink(dir / "a", dir / "b").error, EEXIST);
    EXPECT_EQ(ReadFile(dir / "b"), "second");
    EXPECT_EQ(fs::RenameNoReplace(dir / "missing", dir / "c").error, ENOENT);
    EXPECT_TRUE(fs::RenameNoReplace(dir / "a", dir / "c").Ok());
    EXPECT_EQ(ReadFile(dir / "c"), "first");

    // An unnamed file has no folder entry until it is linked, so the name is chosen after the data
    // is written.
    const fs::Result<int> unnamed = fs::OpenUnnamedFile(dir.Path());
    if (unnamed.error == EOPNOTSUPP)
        GTEST_SKIP() << "this file system has no unnamed files";
    ASSERT_TRUE(unnamed.Ok()) << unnamed.error;
    ASSERT_EQ(::write(unnamed.value, "new", 3), 3);
    // The refused link leaves the descriptor usable, so the same file can still be linked as "d".
    EXPECT_EQ(fs::LinkUnnamedFile(unnamed.value, dir / "b").error, EEXIST);
    EXPECT_TRUE(fs::LinkUnnamedFile(unnamed.value, dir / "d").Ok());
    ::close(unnamed.value);
    EXPECT_EQ(ReadFile(dir / "d"), "new");
    EXPECT_EQ(ReadFile(dir / "b"), "second");
}

TEST(FileSystemSeamTest, ReadsAtAnOffsetLocksOnceAndSetsAttributes) {
    TempFolder dir;
    WriteFile(dir / "f", "0123456789");
    const int fd = ::open((dir / "f").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char buffer[8] = {};
    // Eight bytes are asked for, but only four follow offset 6. A short read at the end is
    // success, and the value gives the count.
    const fs::Result<std::size_t> tail = fs::ReadAt(fd, buffer, sizeof buffer, 6);
    EXPECT_TRUE(tail.Ok());
    EXPECT_EQ(std::string(buffer, tail.value), "6789");
    EXPECT_EQ(fs::ReadAt(-1, buffer, 1, 0).error, EBADF);

    // A separate open of the same file must conflict even within one process, which a
    // process-owned record lock would not show.
    const int second = ::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(fs::TryLockExclusive(fd), fs::LockOutcome::Locked);
    EXPECT_EQ(fs::TryLockExclusive(second), fs::LockOutcome::Busy);
    ::close(second);

    EXPECT_TRUE(fs::SetMode(fd, 0640).Ok());
    EXPECT_TRUE(fs::SetWriteTime(fd, {1000000000, 5}).Ok());
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_TRUE(fs::SyncFile(fd).Ok());
    ::close(fd);
    EXPECT_TRUE(fs::SyncFileSystemOf(dir.Path()).Ok());
    EXPECT_EQ(fs::SyncFolder(dir / "missing").error, ENOENT);
}

// The umask is read without being changed, whatever it is.
TEST(FileSystemSeamTest, ReadsTheUmaskWithoutChangingIt) {
    const mode_t old = ::umask(027);
    for (const mode_t mask : {mode_t{027}, mode_t{0}, mode_t{077}, mode_t{022}}) {
        ::umask(mask);
        EXPECT_EQ(fs::ProcessUmask(), static_cast<int>(mask));
        // umask() can report the mask only by setting one, so passing the same value keeps this
        // check harmless.
        EXPECT_EQ(::umask(mask), mask); // still in force after the read
    }
    ::umask(old);
}

} // namespace
