// Folder listing: order, the hidden and system rules, links, the walk guard, and the stamp that
// tells whether a folder listed before still holds what it held.
#include "shared/folder_listing.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace shared;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {
// Marks folders with a trailing slash, so one comparison of string lists checks names, order and
// entry type together.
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
    // A fifo is neither a regular file nor a folder, so it is expected in neither listing below.
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("b.jpg", (tmp / "link.jpg").c_str()), 0);
    // With no target to take a type from, this link is left out of both listings.
    ASSERT_EQ(symlink("missing", (tmp / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("sub", (tmp / "linkdir").c_str()), 0);

    const auto files = ListFolder(tmp.Path(), FolderListing::FilesOnly);
    ASSERT_TRUE(files);
    EXPECT_EQ(Names(*files), (std::vector<std::string>{"A.gif", "a.txt", "b.jpg", "link.jpg"}));
    // Index 2 is b.jpg with its five bytes, and index 3 is the link to it. The positions rely on
    // the order checked just above.
    EXPECT_EQ((*files)[2].size, 5u);
    EXPECT_EQ((*files)[3].size, 5u); // a link to a file counts as that file

    const auto all = ListFolder(tmp.Path(), FolderListing::FilesAndFolders);
    ASSERT_TRUE(all);
    // The hidden rule differs by type: .hiddendir is listed while .hidden.jpg is not. The link to
    // sub counts as a folder, just as a link to a file counts as a file.
    EXPECT_EQ(Names(*all), (std::vector<std::string>{".hiddendir/", "A.gif", "a.txt", "b.jpg",
                                                     "link.jpg", "linkdir/", "sub/"}));
}

TEST(ListFolder, ReportsAFolderThatCannotBeOpened) {
    TempFolder tmp;
    EXPECT_FALSE(ListFolder(tmp / "missing", FolderListing::FilesOnly));
    WriteFile(tmp / "file", "x");
    EXPECT_FALSE(ListFolder(tmp / "file", FolderListing::FilesOnly));
    // A folder that opens gives a list, even a short one, while a failure gives no list at all.
    // Callers can therefore tell "nothing there" from "could not look".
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
    // The same path is refused or found depending on the mode, as a folder would be in a listing.
    EXPECT_TRUE(LookUpEntry(tmp / "d", FolderListing::FilesAndFolders));
    EXPECT_FALSE(LookUpEntry(tmp / "none", FolderListing::FilesAndFolders));
    EXPECT_TRUE(FolderExists(tmp / "d"));
    EXPECT_FALSE(FolderExists(tmp / "a.jpg"));
    // PathExists asks only about the path, so it finds the hidden file that LookUpEntry refused
    // above.
    EXPECT_TRUE(PathExists(tmp / ".h"));
}

TEST(VisitedFolders, EntersAFolderOnlyOnceWhateverThePath) {
    TempFolder tmp;
    testsupport::MakeFolders(tmp / "a/b");
    // A relative target is resolved from the folder holding the link, so a/b/up is a/b/.., which
    // is a.
    ASSERT_EQ(symlink("..", (tmp / "a/b/up").c_str()), 0); // a loop back to a
    VisitedFolders visited;
    EXPECT_TRUE(visited.FirstVisit(tmp / "a"));
    EXPECT_TRUE(visited.FirstVisit(tmp / "a/b"));
    // This path is new as text but leads to a, and the next one leads to a/b. The guard must
    // therefore compare the folders reached, not their spelling, or a walk would circle through
    // the link forever.
    EXPECT_FALSE(visited.FirstVisit(tmp / "a/b/up"));
    EXPECT_FALSE(visited.FirstVisit(tmp / "a/b/up/b"));
    // False means "do not enter", so a folder that cannot be found gives the same answer as one
    // already seen.
    EXPECT_FALSE(visited.FirstVisit(tmp / "missing"));
}

namespace {

// Sets the settle time for one test and puts the default back after it.
struct SettleFor {
    // The setting outlives this object unless it is put back. Doing that in the destructor covers
    // a test that leaves early through a failed ASSERT.
    explicit SettleFor(int64_t ns) { SetFolderSettleNsForTests(ns); }
    ~SettleFor() { SetFolderSettleNsForTests(kFolderSettleNs); }
};

constexpr int64_t kShortSettleNs = 50'000'000;

// Lets the clock move past the short settle time of everything made so far.
void LetSettle() {
    // usleep takes microseconds: 50,000,000 ns is 50,000 us, and the extra 20,000 makes a pause of
    // 70 ms, a margin beyond the 50 ms settle time.
    usleep(static_cast<useconds_t>(kShortSettleNs / 1000 + 20'000));
}

} // namespace

TEST(ListFolderStamped, GivesTheListingAndWhetherLinksLieInside) {
    TempFolder tmp;
    WriteFile(tmp / "plain/b.jpg", "1");
    WriteFile(tmp / "plain/A.jpg", "1");
    WriteFile(tmp / "plain/.hidden.jpg", "1");
    testsupport::MakeFolders(tmp / "plain/sub");
    testsupport::MakeFolders(tmp / "hiddenlink");
    ASSERT_EQ(symlink("x", (tmp / "hiddenlink/.link").c_str()), 0);
    WriteFile(tmp / "link/a.jpg", "1");
    ASSERT_EQ(symlink("a.jpg", (tmp / "link/b.jpg").c_str()), 0);
    testsupport::MakeFolders(tmp / "dangling");
    // The link is missing from the entries yet still sets linksInside, because its target could
    // appear without this folder itself changing.
    ASSERT_EQ(symlink("missing", (tmp / "dangling/c.jpg").c_str()), 0);
    struct Case {
        const char* folder;
        std::vector<std::string> names;
        bool linksInside;
    };
    const Case cases[] = {
        {"plain", {"A.jpg", "b.jpg", "sub/"}, false},
        {"hiddenlink", {}, false}, // a hidden entry is never a file of the listing
        {"link", {"a.jpg", "b.jpg"}, true},
        {"dangling", {}, true}, // it may lead to a file by the next look
    };
    for (const Case& c : cases) {
        const auto listed = ListFolderStamped(tmp / c.folder, FolderListing::FilesAndFolders,
                                              EntryDetails::NamesOnly);
        ASSERT_TRUE(listed) << c.folder;
        EXPECT_EQ(Names(listed->entries), c.names) << c.folder;
        EXPECT_EQ(listed->linksInside, c.linksInside) << c.folder;
        // The same order and entries as the plain listing.
        EXPECT_EQ(Names(listed->entries),
                  Names(*ListFolder(tmp / c.folder, FolderListing::FilesAndFolders,
                                    EntryDetails::NamesOnly)))
            << c.folder;
    }
    // Cleared first, so the ENOENT checked below must come from this call and not from an earlier
    // one.
    errno = 0;
    EXPECT_FALSE(ListFolderStamped(tmp / "missing", FolderListing::FilesOnly,
                                   EntryDetails::NamesOnly));
    EXPECT_EQ(errno, ENOENT);
}

// Every change to a folder's entries after it was listed tells the stamp apart; a folder left
// alone keeps it; a folder changed too shortly before it was listed vouches for nothing.
TEST(FolderUnchanged, EveryChangeToTheEntriesIsSeen) {
    TempFolder tmp;
    const SettleFor settle(kShortSettleNs);
    struct Case {
        const char* folder;
        // Returns void because the ASSERT macros need it. A failed ASSERT inside leaves only the
        // lambda, and the loop still goes on to compare the stamp.
        std::function<void(const std::string&)> change;
        bool unchanged;
    };
    // Rewriting the contents of an existing file leaves the folder's entries alone, so "written"
    // expects true. The stamp vouches for the names, not for sizes or data.
    const Case cases[] = {
        {"left", [](const std::string&) {}, true},
        {"written", [](const std::string& f) { WriteFile(f + "/a.jpg", "longer now"); }, true},
        {"added", [](const std::string& f) { WriteFile(f + "/new.jpg", "1"); }, false},
        {"removed", [](const std::string& f) { ASSERT_EQ(unlink((f + "/a.jpg").c_str()), 0); },
         false},
        {"renamed",
         [](const std::string& f) {
             ASSERT_EQ(rename((f + "/a.jpg").c_str(), (f + "/z.jpg").c_str()), 0);
         },
         false},
        {"linked over",
         [](const std::string& f) {
             ASSERT_EQ(symlink("/etc/hostname", (f + "/tmp-link").c_str()), 0);
             // The folder ends with the same single name, a.jpg, now a link. Comparing names alone
             // would miss this change.
             ASSERT_EQ(rename((f + "/tmp-link").c_str(), (f + "/a.jpg").c_str()), 0);
         },
         false},
        {"permissions", [](const std::string& f) { ASSERT_EQ(chmod(f.c_str(), 0500), 0); },
         false},
        {"replaced",
         [&tmp](const std::string& f) {
             // The path and the file name inside are the same afterwards, but the folder is a
             // different one. The old folder moves aside within the temporary folder, which is why
             // this case captures tmp.
             ASSERT_EQ(rename(f.c_str(), (tmp / "old").c_str()), 0);
             WriteFile(f + "/a.jpg", "1");
         },
         false},
    };
    // All folders are filled before the single pause, so one wait settles every case.
    for (const Case& c : cases)
        WriteFile(tmp / c.folder + "/a.jpg", "1");
    LetSettle();
    std::vector<FolderStamp> stamps;
    for (const Case& c : cases) {
        const auto listed = ListFolderStamped(tmp / c.folder, FolderListing::FilesOnly,
                                              EntryDetails::NamesOnly);
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->stamp.settled) << c.folder;
        // Stamps are stored in case order, so stamps[i] belongs to cases[i] in the loop below.
        stamps.push_back(listed->stamp);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        cases[i].change(tmp / cases[i].folder);
        EXPECT_EQ(FolderUnchanged(tmp / cases[i].folder, stamps[i]), cases[i].unchanged)
            << cases[i].folder;
    }
    // Mode 0500 bars removing entries from the folder, so write permission is given back to let
    // a.jpg be deleted.
    chmod((tmp / "permissions").c_str(), 0700);
    EXPECT_FALSE(FolderUnchanged(tmp / "missing", stamps[0]));

    // Listed in the moment of its last change: not settled, so never taken as unchanged.
    WriteFile(tmp / "fresh/a.jpg", "1");
    // There is no pause after the write here. A further change could fall within the same
    // timestamp and go unnoticed, so so fresh a stamp cannot be relied on.
    const auto fresh =
        ListFolderStamped(tmp / "fresh", FolderListing::FilesOnly, EntryDetails::NamesOnly);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->stamp.settled);
    // Nothing has changed since the listing, yet the answer is still false: an unsettled stamp
    // costs a repeated listing rather than risking a stale one.
    EXPECT_FALSE(FolderUnchanged(tmp / "fresh", fresh->stamp));
}
