// Numbered lists in the INI file: a run of writes made as one rewrite leaves the file exactly as
// the same writes one by one would, and a list read in one pass gives each key what a lookup of
// that key alone gives. Checked on hand-picked files and on many generated ones.
#include "shared/ini_file.h"
#include "shared/settings_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace shared;

namespace {

// The writes one at a time, passing over those refused.
std::string OneByOne(std::string contents, std::string_view section,
                     const std::vector<ProfileEntry>& entries) {
    for (const ProfileEntry& entry : entries)
        if (std::optional<std::string> next =
                ProfileContentsWithEntry(contents, section, entry.key, entry.value))
            contents = *std::move(next);
    return contents;
}

// Every numbered key up to `last`, looked up alone; "\x01" stands for "not in the file".
std::map<std::size_t, std::string> KeyByKey(std::string_view contents, std::string_view section,
                                            std::string_view pattern, std::size_t last) {
    std::map<std::size_t, std::string> found;
    for (std::size_t i = 0; i <= last; ++i) {
        std::string value = LookUpProfileString(contents, section, NumberedKey(pattern, i), "\x01");
        if (value != "\x01")
            found.emplace(i, std::move(value));
    }
    return found;
}

struct FileCase {
    const char* name;
    std::string contents;
};

const std::vector<FileCase>& Files() {
    static const std::vector<FileCase> files = {
        {"no file", ""},
        {"byte order mark only", "\xEF\xBB\xBF"},
        {"other section only", "[Other]\r\nItem0=o\r\n"},
        {"unended last line", "[Parameters]\nItem0=a\nItem1=b"},
        {"lone CR ends", "[Parameters]\rItem0=a\r; note\r"},
        {"comment after the last entry", "[Parameters]\r\nItem0=a\r\n; keep me here\r\n\r\n"
                                         "[Next]\r\nItem0=n\r\n"},
        {"names in other case and blanks", "[ parameters ]\r\n ITEM1 =  \"q\" \r\nitem0=\tx\r\n"},
        {"section twice, key twice", "[Parameters]\r\nItem0=first\r\nItem0=second\r\n"
                                     "[PARAMETERS]\r\nItem1=not read\r\n"},
        {"leading zeros and signs are other keys", "[Parameters]\r\nItem01=z\r\nItem+1=y\r\n"
                                                   "Item1=one\r\nItem=none\r\n"},
        {"keys before any section", "Item0=stray\r\n[Parameters]\r\nMaxPixel=640\r\n"},
    };
    return files;
}

std::vector<std::vector<ProfileEntry>> Batches() {
    return {
        {},
        {{"Item0", "a"}, {"Item1", "b"}, {"Item2", ""}},
        {{"item1", "lower"}, {"Item9", "new"}, {"ITEM0", " spaced"}, {"Item10", ""}},
        // The same key twice: the second write works on the line as the first left it.
        {{"Item0", " x"}, {"Item0", "y"}, {"Item5", "n"}, {"item5", " m"}},
        // Refused entries are passed over, the rest still written.
        {{"Item0", "two\nlines"}, {"=bad", "v"}, {";c", "v"}, {"", "v"}, {"Item1", "kept"}},
    };
}

} // namespace

TEST(IniLists, AWriteOfManyEntriesLeavesTheFileAsTheWritesOneByOne) {
    for (const FileCase& file : Files())
        for (const char* section : {"Parameters", "parameters", "Other", "New"})
            for (const std::vector<ProfileEntry>& batch : Batches()) {
                std::size_t refused = 99;
                const std::optional<std::string> together =
                    ProfileContentsWithEntries(file.contents, section, batch, &refused);
                ASSERT_TRUE(together.has_value());
                EXPECT_EQ(*together, OneByOne(file.contents, section, batch))
                    << file.name << ", section " << section << ", " << batch.size() << " entries";
            }
    std::size_t refused = 0;
    EXPECT_EQ(ProfileContentsWithEntries("", "Bad]", Batches()[1], &refused), std::nullopt);
    EXPECT_EQ(refused, 3u);
    ProfileContentsWithEntries("", "Parameters", Batches()[4], &refused);
    EXPECT_EQ(refused, 4u);
}

TEST(IniLists, AListReadInOnePassGivesEachKeyWhatItsOwnLookUpGives) {
    for (const FileCase& file : Files())
        for (const char* section : {"Parameters", " PARAMETERS ", "Other"}) {
            EXPECT_EQ(LookUpNumberedProfileStrings(file.contents, section, "Item", ""),
                      KeyByKey(file.contents, section, "Item%d", 20))
                << file.name << ", section " << section;
        }
    const std::string contents = "[P]\r\nA7B=seven\r\na8b= 'eight' \r\nA9=no\r\nAB=no\r\n";
    EXPECT_EQ(LookUpNumberedProfileStrings(contents, "P", "A", "B"),
              (std::map<std::size_t, std::string>{{7, "seven"}, {8, "eight"}}));
}

// Files and writes made from small pieces at random (a fixed seed, so every run is the same):
// the one-pass writer and reader against the one-key ones.
TEST(IniLists, GeneratedFilesAgreeWithTheOneKeyReaderAndWriter) {
    const std::vector<std::string> lines = {
        "[Parameters]", "[parameters ]", "[Other]", "Item0=a",  " item1 = b ", "ITEM2=\"q\"",
        "; comment",    "junk",          "",        "Item01=z", "Item3=",      "Item4 =  x",
        "Item2=later",  "Item7='s'",     "[New]",   "Name=n"};
    const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
    const std::vector<std::string> keys = {"Item0", "Item1",   "item2", "Item3", "Item4",
                                           "Item5", "ITEM6",   "Item7", "Name",  "Ite m",
                                           "=bad",  " Item1 ", "Item8"};
    const std::vector<std::string> values = {"v", "", " sp", "a\nb", "q ", "\"x\"", "long value"};
    const std::vector<std::string> sections = {"Parameters", "parameters", "Other", "New", "Z"};
    std::mt19937 random(20261216);
    const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
        return from[random() % from.size()];
    };
    for (int round = 0; round < 3000; ++round) {
        std::string contents = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            contents += pick(lines);
            if (i + 1 < count || random() % 3 != 0)
                contents += pick(ends);
        }
        std::vector<ProfileEntry> batch(random() % 8);
        for (ProfileEntry& entry : batch)
            entry = {pick(keys), pick(values)};
        const std::string& section = pick(sections);
        const std::string expected = OneByOne(contents, section, batch);
        ASSERT_EQ(ProfileContentsWithEntries(contents, section, batch), expected)
            << "round " << round;
        ASSERT_EQ(LookUpNumberedProfileStrings(expected, section, "Item", ""),
                  KeyByKey(expected, section, "Item%d", 12))
            << "round " << round;
    }
}
