/*
 * Checks how a search list turns from bytes into entries and back: ParseSearchList on strings in
 * memory, then the file functions in a temporary folder. The cases fix the line ends accepted, the
 * CR LF written and the status of each failure. A read that succeeds replaces the caller's
 * entries.
 */
#include <gtest/gtest.h>

#include "copier/core/search_list.h"
#include "tests/support/temp_folder.h"

namespace {

using Entries = std::vector<std::string>;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(SearchListTest, ReadsEveryKindOfLineEnd) {
    struct Case {
        std::string bytes;
        Entries entries;
    };
    // The NUL case passes its length of 9, since a string built from the bare literal would itself
    // end at the NUL.
    const Case cases[] = {
        {"zip\r\nlzh\r\n", {"zip", "lzh"}},
        {"zip\nlzh", {"zip", "lzh"}},                           // a last line without an end counts
        {"a\rb\r\nc\n\rd", {"a", "b", "c", "", "d"}},           // LF then CR: an empty line between
        {"\r\n\r\n", {"", ""}},                                 // empty lines are entries
        {" Zip \r\n.TXT\r\nzip\r\n", {" Zip ", ".TXT", "zip"}}, // kept as they stand
        {std::string("ab\0cd\r\nef", 9), {"ab"}},               // reading stops at a NUL
        {"", {}},
        {"\xE6\x97\xA5\r\n", {"\xE6\x97\xA5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copier::ParseSearchList(c.bytes), c.entries);
}

TEST(SearchListTest, WritesCrLfAfterEveryEntryAndReadsItBack) {
    TempFolder dir;
    const Entries entries = {"", "JPG", "zip"};
    ASSERT_EQ(copier::WriteSearchListFile(dir / "s.SLS", entries), copier::SearchListStatus::Done);
    EXPECT_EQ(ReadFile(dir / "s.SLS"), "\r\nJPG\r\nzip\r\n");
    Entries back = {"old"};
    ASSERT_EQ(copier::ReadSearchListFile(dir / "s.SLS", back), copier::SearchListStatus::Done);
    EXPECT_EQ(back, entries);
    // No entries give a file of 0 bytes, which reads back as none; a single empty entry would have
    // written CR LF.
    ASSERT_EQ(copier::WriteSearchListFile(dir / "s.SLS", {}), copier::SearchListStatus::Done);
    EXPECT_EQ(ReadFile(dir / "s.SLS"), "");
    ASSERT_EQ(copier::ReadSearchListFile(dir / "s.SLS", back), copier::SearchListStatus::Done);
    EXPECT_TRUE(back.empty());
}

TEST(SearchListTest, FailuresLeaveTheEntriesAsTheyWere) {
    TempFolder dir;
    Entries entries = {"keep"};
    EXPECT_EQ(copier::ReadSearchListFile(dir / "missing.SLS", entries),
              copier::SearchListStatus::CannotOpen);
    // On Linux a folder can be opened for reading but not read, hence a different status from the
    // missing file.
    EXPECT_EQ(copier::ReadSearchListFile(dir.Path(), entries),
              copier::SearchListStatus::ReadFailed);
    EXPECT_EQ(entries, Entries{"keep"});
    EXPECT_EQ(copier::WriteSearchListFile(dir / "no/folder/s.SLS", entries),
              copier::SearchListStatus::WriteFailed);
}

} // namespace
