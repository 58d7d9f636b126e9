// Atomic replacement: the target holds the old or the new contents, never a mix, and nothing
// stray is left beside it.
#include "shared/atomic_file.h"
#include "shared/folder_listing.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace shared;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {
std::size_t EntryCount(const std::string& folder) {
    return ListFolder(folder, FolderListing::FilesAndFolders)->size();
}
} // namespace

TEST(AtomicFile, CreatesAndReplacesKeepingPermissions) {
    TempFolder tmp;
    const std::string path = tmp / "page.html";
    ASSERT_TRUE(ReplaceFileAtomically(path, "first", Durability::Sync));
    EXPECT_EQ(ReadFile(path), "first");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(tmp.Path()), 1u); // no temporary left
}

TEST(AtomicFile, DiscardLeavesTheOldFile) {
    TempFolder tmp;
    const std::string path = tmp / "list.FLS";
    WriteFile(path, "old");
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        ASSERT_TRUE(writer.Write("new and half"));
        // destroyed without Commit: as if the program had stopped half way
    }
    EXPECT_EQ(ReadFile(path), "old");
    // Hidden temporaries are not ordinary entries, so count them directly.
    EXPECT_EQ(EntryCount(tmp.Path()), 1u);
    EXPECT_EQ(std::system(("test $(ls -A " + tmp.Path() + " | wc -l) -eq 1").c_str()), 0);
}

TEST(AtomicFile, FailsWithoutTouchingAnythingWhenTheFolderCannotTakeIt) {
    TempFolder tmp;
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "missing/file", "x"));
    // A file standing where the folder should be: no temporary can be made beside the target.
    WriteFile(tmp / "plain", "old");
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "plain/file", "new"));
    EXPECT_EQ(ReadFile(tmp / "plain"), "old");
    // A folder standing where the target should be: the rename fails and the temporary goes.
    testsupport::MakeFolders(tmp / "dir/inner");
    EXPECT_FALSE(ReplaceFileAtomically(tmp / "dir", "new"));
    EXPECT_TRUE(testsupport::Exists(tmp / "dir/inner"));
    EXPECT_EQ(EntryCount(tmp.Path()), 2u);
    EXPECT_EQ(std::system(("test $(ls -A " + tmp.Path() + " | wc -l) -eq 2").c_str()), 0);
}
