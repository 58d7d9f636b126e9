#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "copier/core/copy_list.h"
#include "copier/core/copy_list_file.h"
#include "recording_host.h"
#include "scratch_mount.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopyList;
using copier::CopyListEntry;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

std::vector<CopyListEntry> Read(std::string_view text) {
    CopyList list;
    copier::CopyCounters counters;
    EXPECT_EQ(copier::ReadCopyListText(text, list, counters), copier::CopyListFileStatus::Done);
    EXPECT_EQ(static_cast<std::size_t>(counters.CopyListCount), list.Count());
    std::vector<CopyListEntry> all;
    for (std::size_t b = 0; b < CopyList::kBucketCount; ++b)
        for (const CopyListEntry& e : list.Bucket(b))
            all.push_back(e);
    return all;
}

TEST(CopyListTest, FindsOnlyEntriesEqualInAllFourFields) {
    CopyList list;
    list.Add({1001, 50, 640, 480});
    EXPECT_TRUE(list.FindInCopyList({1001, 50, 640, 480}));
    EXPECT_FALSE(list.FindInCopyList({1001, 51, 640, 480}));
    EXPECT_FALSE(list.FindInCopyList({1001, 50, 0, 0}));  // the other-files job's entry differs
    EXPECT_FALSE(list.FindInCopyList({1, 50, 640, 480})); // same bucket, other CRC
    EXPECT_FALSE(list.FindInCopyList({1001, 50, 480, 640}));
}

TEST(CopyListTest, KeepsBucketsInAddingOrderAndAcceptsDuplicates) {
    CopyList list;
    list.Add({2005, 1, 0, 0});
    list.Add({5, 2, 0, 0});
    list.Add({999, 3, 0, 0});
    list.Add({2005, 1, 0, 0});
    EXPECT_EQ(list.Count(), 4u);
    ASSERT_EQ(list.Bucket(5).size(), 3u);
    EXPECT_EQ(list.Bucket(5)[0].Size, 1u);
    EXPECT_EQ(list.Bucket(5)[1].Size, 2u);
    EXPECT_EQ(list.Bucket(5)[2].Size, 1u);
    // Bucket 5 (in adding order), then bucket 999.
    EXPECT_EQ(copier::FormatCopyList(list), "2005,1,0,0\r\n5,2,0,0\r\n2005,1,0,0\r\n999,3,0,0\r\n");
}

TEST(CopyListTest, TheFormattedSizeIsTheSizeOfTheFormattedList) {
    CopyList list;
    EXPECT_EQ(copier::FormattedCopyListSize(list), 0u);
    // Every width of number, both signs, and the extremes of each field.
    const CopyListEntry entries[] = {
        {0, 0, 0, 0},
        {9, 10, -1, -10},
        {4294967295u, 4294967295u, 2147483647, -2147483647 - 1},
        {123456789, 99999, 640, -480},
        {1000000000, 1, 99, 100},
    };
    for (const CopyListEntry& e : entries) {
        list.Add(e);
        EXPECT_EQ(copier::FormattedCopyListSize(list), copier::FormatCopyList(list).size());
    }
}

TEST(CopyListTest, LargeListsFindEveryEntryAndNothingElse) {
    CopyList list;
    std::mt19937 random(11);
    std::vector<CopyListEntry> added;
    for (int i = 0; i < 200000; ++i) {
        CopyListEntry e{static_cast<uint32_t>(random()), static_cast<uint32_t>(random() % 1000),
                        static_cast<int32_t>(random() % 3), 7};
        list.Add(e);
        added.push_back(e);
    }
    for (const CopyListEntry& e : added)
        ASSERT_TRUE(list.FindInCopyList(e));
    int falseHits = 0;
    for (const CopyListEntry& e : added)
        falseHits += list.FindInCopyList({e.Crc, e.Size, e.Width, 8}) ? 1 : 0;
    EXPECT_EQ(falseHits, 0);
    // Adding in groups gives the same list as adding one by one.
    CopyList grouped;
    grouped.Reserve(1000); // far too little: the index must still grow as it goes
    EXPECT_EQ(grouped.AddMany(added.data(), added.size()), added.size());
    EXPECT_EQ(copier::FormatCopyList(grouped), copier::FormatCopyList(list));
    for (std::size_t i = 0; i < added.size(); i += 7)
        ASSERT_TRUE(grouped.FindInCopyList(added[i]));
}

TEST(CopyListFileTest, LinesUseTheUnsignedAndSignedFormsWithCrLf) {
    EXPECT_EQ(copier::FormatCopyListLine({4294967295u, 4294967295u, -1, 2147483647}),
              "4294967295,4294967295,-1,2147483647\r\n");
    EXPECT_EQ(copier::FormatCopyListLine({0, 0, 0, 0}), "0,0,0,0\r\n");
}

TEST(CopyListFileTest, SaveLoadSaveGivesTheSameFile) {
    TempFolder dir;
    copiertest::RecordingHost host;
    CopyList list;
    std::mt19937 random(5);
    for (int i = 0; i < 5000; ++i)
        list.Add({static_cast<uint32_t>(random()), static_cast<uint32_t>(random()),
                  static_cast<int32_t>(random()), static_cast<int32_t>(random() % 70000) - 5});
    list.Add({4294967295u, 1, 2, 3});
    ASSERT_EQ(copier::SaveCopyList(dir / "a.FLS", list, host), copier::CopyListFileStatus::Done);
    EXPECT_EQ(host.events, (std::vector<std::string>{"list saving", "list idle"}));
    EXPECT_EQ(host.pumps, 1000); // once per bucket

    CopyList loaded;
    copier::CopyCounters counters;
    copiertest::RecordingHost loadHost;
    ASSERT_EQ(copier::LoadCopyList(dir / "a.FLS", loaded, counters, loadHost),
              copier::CopyListFileStatus::Done);
    EXPECT_EQ(counters.CopyListCount, 5001);
    EXPECT_TRUE(loaded.FindInCopyList({4294967295u, 1, 2, 3}));
    EXPECT_EQ(loadHost.events, (std::vector<std::string>{"list loading", "list idle"}));
    ASSERT_EQ(copier::SaveCopyList(dir / "b.FLS", loaded, host), copier::CopyListFileStatus::Done);
    EXPECT_EQ(ReadFile(dir / "a.FLS"), ReadFile(dir / "b.FLS"));

    // Loading the same file twice doubles everything; lookups still work.
    ASSERT_EQ(copier::LoadCopyList(dir / "a.FLS", loaded, counters, loadHost),
              copier::CopyListFileStatus::Done);
    EXPECT_EQ(counters.CopyListCount, 10002);
    EXPECT_EQ(loaded.Count(), 10002u);
    EXPECT_TRUE(loaded.FindInCopyList({4294967295u, 1, 2, 3}));
}

TEST(CopyListFileTest, ReadingRuleOnOddLines) {
    struct Case {
        const char* text;
        std::vector<CopyListEntry> entries;
    };
    const Case cases[] = {
        {",5,6,7\n", {{5, 6, 7, 0}}},       // leading comma, no height
        {"1,,,2,,3,4\r\n", {{1, 2, 3, 4}}}, // runs of commas are one
        {"\n", {{0, 0, 0, 0}}},             // an empty line is an entry
        {"text\r\n", {{0, 0, 0, 0}}},
        {"-1,+2, 3 ,-4\n", {{4294967295u, 2, 3, -4}}}, // signs and blanks
        {"4294967296,4294967297,4294967295,2147483648\n", {{0, 1, -1, -2147483647 - 1}}},
        {"1,2,3,4,5\n6,7,8,9", {{1, 2, 3, 4}, {6, 7, 8, 9}}}, // extra field; last line unended
        {"12x34,5\n", {{12, 5, 0, 0}}},                       // digits stop at the first non-digit
        {"1,2\r\r\n", {{1, 2, 0, 0}}},                        // a lone CR is a character
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.text), c.entries) << "text: " << c.text;
    }
}

TEST(CopyListFileTest, NulInsideALineHidesTheRestOfThatLineOnly) {
    const std::string text("7,8\0,9,9\n3,4\n", 13);
    EXPECT_EQ(Read(text), (std::vector<CopyListEntry>{{3, 4, 0, 0}, {7, 8, 0, 0}}));
}

TEST(CopyListFileTest, LongLinesAreReadInPiecesOf1023Bytes) {
    // 1023 bytes: "1,2," padded with commas, then a second piece "5,6" on the same line.
    std::string line = "1,2";
    line += std::string(1023 - line.size(), ',');
    const std::string text = line + "5,6\r\n";
    EXPECT_EQ(Read(text), (std::vector<CopyListEntry>{{1, 2, 0, 0}, {5, 6, 0, 0}}));
    // A line of exactly 1023 bytes leaves its line end as a piece of its own: an empty entry.
    EXPECT_EQ(Read(line + "\n"), (std::vector<CopyListEntry>{{0, 0, 0, 0}, {1, 2, 0, 0}}));
    // 1022 bytes and the line end fit in one piece.
    EXPECT_EQ(Read(line.substr(0, 1022) + "\r\n"), (std::vector<CopyListEntry>{{1, 2, 0, 0}}));
    // A CR LF counts as the one byte it is in a text-mode read.
    EXPECT_EQ(Read(line.substr(0, 1022) + "\r\n7,7\n"),
              (std::vector<CopyListEntry>{{1, 2, 0, 0}, {7, 7, 0, 0}}));
}

TEST(CopyListFileTest, LongLinesSplitTheSameWhateverTheReadChunks) {
    TempFolder dir;
    std::mt19937 random(9);
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t len = random() % 3000;
        for (std::size_t j = 0; j < len; ++j)
            text += "0123456789,,\r-+ "[random() % 16];
        text += (random() % 3 == 0) ? "\r\n" : "\n";
    }
    WriteFile(dir / "odd.FLS", text);
    CopyList fromFile;
    copier::CopyCounters counters;
    copiertest::RecordingHost host;
    ASSERT_EQ(copier::LoadCopyList(dir / "odd.FLS", fromFile, counters, host),
              copier::CopyListFileStatus::Done);
    CopyList fromText;
    copier::CopyCounters counters2;
    copier::ReadCopyListText(text, fromText, counters2);
    EXPECT_EQ(copier::FormatCopyList(fromFile), copier::FormatCopyList(fromText));
    EXPECT_GT(fromFile.Count(), 3000u);
}

TEST(CopyListFileTest, MissingFileChangesNothingAndShowsNothing) {
    TempFolder dir;
    CopyList list;
    list.Add({1, 2, 3, 4});
    copier::CopyCounters counters;
    counters.CopyListCount = 1;
    copiertest::RecordingHost host;
    EXPECT_EQ(copier::LoadCopyList(dir / "none.FLS", list, counters, host),
              copier::CopyListFileStatus::CannotOpen);
    EXPECT_EQ(copier::LoadCopyList(dir.Path(), list, counters, host),
              copier::CopyListFileStatus::CannotOpen);
    EXPECT_EQ(counters.CopyListCount, 1);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(copier::SaveCopyList(dir / "no/such/folder/x.FLS", list, host),
              copier::CopyListFileStatus::CannotOpen);
    EXPECT_TRUE(host.events.empty());
}

TEST(CopyListFileTest, AFailedSaveLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string disk = dir / "small";
    testsupport::MakeFolders(disk);
    copiertest::ScratchMount mount;
    if (!mount.Mount(disk, 64))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    WriteFile(disk + "/list.FLS", "1,2,3,4\r\n");
    CopyList big;
    for (uint32_t i = 0; i < 20000; ++i)
        big.Add({i, i, 1, 1});
    copiertest::RecordingHost host;
    EXPECT_EQ(copier::SaveCopyList(disk + "/list.FLS", big, host),
              copier::CopyListFileStatus::WriteFailed);
    EXPECT_EQ(ReadFile(disk + "/list.FLS"), "1,2,3,4\r\n");
    EXPECT_EQ(copiertest::NamesIn(disk), std::vector<std::string>{"list.FLS"})
        << "a temporary file was left behind";
    EXPECT_EQ(host.events.back(), "list idle");
}

TEST(CopyListFileTest, SavesThroughASymbolicLinkToLongNamesAndNeverOverAReadOnlyList) {
    TempFolder dir;
    CopyList list;
    list.Add({7, 8, 9, 10});
    copiertest::RecordingHost host;

    // The link stays, and the list behind it is the one brought up to date.
    WriteFile(dir / "archive/real.FLS", "1,2,3,4\r\n");
    ASSERT_EQ(symlink("archive/real.FLS", (dir / "CopyList.FLS").c_str()), 0);
    ASSERT_EQ(copier::SaveCopyList(dir / "CopyList.FLS", list, host),
              copier::CopyListFileStatus::Done);
    struct stat info {};
    ASSERT_EQ(lstat((dir / "CopyList.FLS").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(dir / "archive/real.FLS"), "7,8,9,10\r\n");

    // A name of 250 bytes.
    const std::string longName = dir / (std::string(246, 'L') + ".FLS");
    ASSERT_EQ(copier::SaveCopyList(longName, list, host), copier::CopyListFileStatus::Done);
    EXPECT_EQ(ReadFile(longName), "7,8,9,10\r\n");

    // A read-only list is not replaced, and the save says so.
    WriteFile(dir / "kept.FLS", "1,2,3,4\r\n");
    ASSERT_EQ(chmod((dir / "kept.FLS").c_str(), 0444), 0);
    EXPECT_NE(copier::SaveCopyList(dir / "kept.FLS", list, host), copier::CopyListFileStatus::Done);
    EXPECT_EQ(ReadFile(dir / "kept.FLS"), "1,2,3,4\r\n");
    EXPECT_EQ(copiertest::NamesIn(dir.Path()).size(), 4u) << "a temporary was left behind";
}

} // namespace

namespace {

// A list that holds a key twice (a list loaded twice, a journal taken in before its list was
// loaded, a hand-edited file) is saved with each key once, at its first place, in both writers.
TEST(CopyListFileTest, ASavedListNeverHoldsOneKeyTwice) {
    TempFolder dir;
    WriteFile(dir / "in.FLS", "7,1,2,3\r\n1007,4,5,6\r\n7,1,2,3\r\n8,0,0,0\r\n1007,4,5,6\r\n");
    CopyList list;
    copier::CopyCounters counters;
    copiertest::RecordingHost host;
    ASSERT_EQ(copier::LoadCopyList(dir / "in.FLS", list, counters, host),
              copier::CopyListFileStatus::Done);
    ASSERT_EQ(copier::LoadCopyList(dir / "in.FLS", list, counters, host),
              copier::CopyListFileStatus::Done);
    list.Add({8, 0, 0, 0});
    EXPECT_EQ(list.Count(), 11u); // held as loaded: the count is the user's
    const std::string once = "7,1,2,3\r\n1007,4,5,6\r\n8,0,0,0\r\n";
    ASSERT_EQ(copier::SaveCopyList(dir / "out.FLS", list, host), copier::CopyListFileStatus::Done);
    EXPECT_EQ(ReadFile(dir / "out.FLS"), once);

    // A list without repeats is written entry for entry, as before.
    CopyList plain;
    for (uint32_t crc = 0; crc < 3000; crc += 7)
        plain.Add({crc, crc + 1, 0, 0});
    ASSERT_EQ(copier::SaveCopyList(dir / "plain.FLS", plain, host),
              copier::CopyListFileStatus::Done);
    EXPECT_EQ(ReadFile(dir / "plain.FLS"), copier::FormatCopyList(plain));
}

// Lines the writer would not have made are read by the lenient rule as always, and counted.
TEST(CopyListFileTest, LinesThatAreNoEntriesAreCounted) {
    struct Case {
        const char* text;
        std::size_t notEntries;
    };
    const Case cases[] = {
        {"1,2,3,4\r\n4294967295,4294967295,-1,-2147483648\n", 0},
        {",5,6,7\n", 1},
        {"\r\n", 1},
        {"1,,2,3,4\r\n1,2,3\r\n1,2,3,4,5\r\n-1,2,3,4\r\n1,2,3,4 \r\n", 5},
        {"junk line\r\n1,2,3,4", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder dir;
        WriteFile(dir / "l.FLS", c.text);
        CopyList list;
        copier::CopyCounters counters;
        copiertest::RecordingHost host;
        std::size_t notEntries = 99;
        ASSERT_EQ(copier::LoadCopyList(dir / "l.FLS", list, counters, host, &notEntries),
                  copier::CopyListFileStatus::Done);
        EXPECT_EQ(notEntries, c.notEntries);
        EXPECT_EQ(list.Count(), Read(c.text).size()); // read as always
    }
}

} // namespace
