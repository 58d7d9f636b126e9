// Folder listing: order, the hidden and system rules, links, and the walk guard.
#include "shared/folder_listing.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace shared;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {
std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.isFolder ? "/" : ""));
    return names;
}
} // namespace

TEST(ListFolder, SortsFoldedAndAppliesTheHiddenAndSystemRules) {
    TempFolder tmp;
    WriteFile(tmp / "b.jpg", "12345");
    WriteFile(tmp / "A.gif", "1");
    WriteFile(tmp / "a.txt", "");
    WriteFile(tmp / ".hidden.jpg", "x");
    testsupport::MakeFolders(tmp / "sub");
    testsupport::MakeFolders(tmp / ".hiddendir");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("b.jpg", (tmp / "link.jpg").c_str()), 0);
    ASSERT_EQ(symlink("missing", (tmp / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("sub", (tmp / "linkdir").c_str()), 0);

    const auto files = ListFolder(tmp.Path(), FolderListing::FilesOnly);
    ASSERT_TRUE(files);
    EXPECT_EQ(Names(*files), (std::vector<std::string>{"A.gif", "a.txt", "b.jpg", "link.jpg"}));
    EXPECT_EQ((*files)[2].size, 5u);
    EXPECT_EQ((*files)[3].size, 5u); // a link to a file counts as that file

    const auto all = ListFolder(tmp.Path(), FolderListing::FilesAndFolders);
    ASSERT_TRUE(all);
    EXPECT_EQ(Names(*all), (std::vector<std::string>{".hiddendir/", "A.gif", "a.txt", "b.jpg",
                                                     "link.jpg", "linkdir/", "sub/"}));
}

TEST(ListFolder, ReportsAFolderThatCannotBeOpened) {
    TempFolder tmp;
    EXPECT_FALSE(ListFolder(tmp / "missing", FolderListing::FilesOnly));
    WriteFile(tmp / "file", "x");
    EXPECT_FALSE(ListFolder(tmp / "file", FolderListing::FilesOnly));
    const auto empty = ListFolder(tmp.Path(), FolderListing::FilesOnly);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 1u);
}

TEST(LookUpEntry, FollowsTheSameRules) {
    TempFolder tmp;
    WriteFile(tmp / "a.jpg", "abc");
    WriteFile(tmp / ".h", "abc");
    testsupport::MakeFolders(tmp / "d");
    ASSERT_TRUE(LookUpEntry(tmp / "a.jpg", FolderListing::FilesOnly));
    EXPECT_EQ(LookUpEntry(tmp / "a.jpg", FolderListing::FilesOnly)->size, 3u);
    EXPECT_FALSE(LookUpEntry(tmp / ".h", FolderListing::FilesOnly));
    EXPECT_FALSE(LookUpEntry(tmp / "d", FolderListing::FilesOnly));
    EXPECT_TRUE(LookUpEntry(tmp / "d", FolderListing::FilesAndFolders));
    EXPECT_FALSE(LookUpEntry(tmp / "none", FolderListing::FilesAndFolders));
    EXPECT_TRUE(FolderExists(tmp / "d"));
    EXPECT_FALSE(FolderExists(tmp / "a.jpg"));
    EXPECT_TRUE(PathExists(tmp / ".h"));
}

TEST(VisitedFolders, EntersAFolderOnlyOnceWhateverThePath) {
    TempFolder tmp;
    testsupport::MakeFolders(tmp / "a/b");
    ASSERT_EQ(symlink("..", (tmp / "a/b/up").c_str()), 0); // a loop back to a
    VisitedFolders visited;
    EXPECT_TRUE(visited.FirstVisit(tmp / "a"));
    EXPECT_TRUE(visited.FirstVisit(tmp / "a/b"));
    EXPECT_FALSE(visited.FirstVisit(tmp / "a/b/up"));
    EXPECT_FALSE(visited.FirstVisit(tmp / "a/b/up/b"));
    EXPECT_FALSE(visited.FirstVisit(tmp / "missing"));
}
