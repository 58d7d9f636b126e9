// The settings table: kinds read and written as the profile does, numbered list keys, orders,
// and overrides that read as the INI lines they stand for.
#include "shared/profile.h"
#include "shared/setting_overrides.h"
#include "shared/settings_table.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

struct Sample {
    Sample() { Table().SetDefaults(*this); }
    static const shared::SettingsTable<Sample>& Table();

    std::string Name;
    int32_t Count;
    bool Flag;
    std::vector<std::string> Items;
    std::vector<std::string> Others;
};

constexpr std::array<const char*, 2> kItemsWhenEmpty = {"x", "y"};
const std::array<shared::SettingKey<Sample>, 5> kSampleKeys = {{
    {"Name", "first", &Sample::Name},
    {"Count", "-4", &Sample::Count},
    {"Flag", "1", &Sample::Flag},
    {"Item%d", "", &Sample::Items, kItemsWhenEmpty},
    {"Other%dEnd", "", &Sample::Others},
}};
const shared::SettingsTable<Sample> kSampleTable{kSampleKeys};
const shared::SettingsTable<Sample>& Sample::Table() {
    return kSampleTable;
}

// A reader over fixed texts that records the keys asked for.
struct Recorder {
    std::map<std::string, std::string> stored;
    std::vector<std::string> asked;
    shared::SettingReader Reader() {
        return [this](const std::string& key, const std::string& def) {
            asked.push_back(key);
            const auto found = stored.find(key);
            return found == stored.end() ? def : found->second;
        };
    }
};

} // namespace

TEST(SettingsTable, DefaultsComeFromTheDefaultTextsAndListsStartEmpty) {
    const Sample s;
    EXPECT_EQ(s.Name, "first");
    EXPECT_EQ(s.Count, -4);
    EXPECT_TRUE(s.Flag);
    EXPECT_TRUE(s.Items.empty()); // the entries for an empty list belong to loading
    EXPECT_TRUE(s.Others.empty());
}

TEST(SettingsTable, LoadReadsEveryKeyInTableOrderByTheProfileRules) {
    Recorder ini;
    ini.stored = {{"Count", "0x10"},
                  {"Flag", "no"},
                  {"Other0End", "a"},
                  {"Other1End", "b"},
                  {"Other3End", "past the gap"}};
    Sample s;
    kSampleTable.Load(s, ini.Reader());
    EXPECT_EQ(ini.asked, (std::vector<std::string>{"Name", "Count", "Flag", "Item0", "Other0End",
                                                   "Other1End", "Other2End"}));
    EXPECT_EQ(s.Name, "first");
    EXPECT_EQ(s.Count, 16);
    EXPECT_FALSE(s.Flag);
    EXPECT_EQ(s.Items, (std::vector<std::string>{"x", "y"})); // first key empty
    EXPECT_EQ(s.Others, (std::vector<std::string>{"a", "b"}));

    ini.stored = {{"Flag", "TRUE"}, {"Count", "12px"}, {"Item0", "only"}};
    kSampleTable.Load(s, ini.Reader());
    EXPECT_TRUE(s.Flag);
    EXPECT_EQ(s.Count, 0); // not a profile number
    EXPECT_EQ(s.Items, (std::vector<std::string>{"only"}));
    EXPECT_TRUE(s.Others.empty());
}

TEST(SettingsTable, StoreWritesThroughTheProfileInTheOrderAsked) {
    TempFolder tmp;
    shared::TProfile profile;
    profile.SetFileName(tmp / "s.INI");
    profile.SetSection("Parameters");
    Sample s;
    s.Count = 7;
    s.Flag = false;
    s.Items = {"p", "q"};
    constexpr std::array<const char*, 3> kOrder = {"Item%d", "Flag", "Count"};
    kSampleTable.Store(s, shared::ProfileWriter(profile), kOrder);
    EXPECT_EQ(ReadFile(tmp / "s.INI"),
              "[Parameters]\r\nItem0=p\r\nItem1=q\r\nItem2=\r\nFlag=0\r\nCount=7\r\n");

    kSampleTable.Store(s, shared::ProfileWriter(profile));
    EXPECT_EQ(ReadFile(tmp / "s.INI"), "[Parameters]\r\nItem0=p\r\nItem1=q\r\nItem2=\r\nFlag=0\r\n"
                                       "Count=7\r\nName=first\r\nOther0End=\r\n");
    Sample back;
    kSampleTable.Load(back, shared::ProfileReader(profile));
    EXPECT_EQ(back.Items, s.Items);
    EXPECT_EQ(back.Count, 7);
    EXPECT_FALSE(back.Flag);

    constexpr std::array<const char*, 1> kMisspelt = {"count"};
    EXPECT_THROW(kSampleTable.Store(s, shared::ProfileWriter(profile), kMisspelt),
                 std::logic_error);
}

TEST(SettingsTable, KeysMatchTheirPatterns) {
    struct Case {
        const char* pattern;
        const char* key;
        bool matches;
    };
    const Case cases[] = {
        {"Count", "Count", true},          {"Count", "count", false},
        {"Count", "Count0", false},        {"Item%d", "Item0", true},
        {"Item%d", "Item17", true},        {"Item%d", "Item", false},
        {"Item%d", "Item01", false},       {"Item%d", "Item-1", false},
        {"Item%d", "Item1x", false},       {"Item%d", "item1", false},
        {"Other%dEnd", "Other3End", true}, {"Other%dEnd", "Other3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shared::KeyMatchesPattern(c.pattern, c.key), c.matches)
            << c.pattern << " " << c.key;
    EXPECT_EQ(kSampleTable.Find("Item3")->key, std::string("Item%d"));
    EXPECT_EQ(kSampleTable.Find("Name")->key, std::string("Name"));
    EXPECT_EQ(kSampleTable.Find("Items"), nullptr);
    EXPECT_EQ(kSampleTable.Patterns(),
              (std::vector<std::string>{"Name", "Count", "Flag", "Item%d", "Other%dEnd"}));
}

TEST(SettingOverrides, EachReadsAsItsIniLineWould) {
    shared::SettingOverrides overrides;
    EXPECT_TRUE(overrides.Empty());
    EXPECT_TRUE(overrides.Add("Name", "  \"quoted\"  "));
    EXPECT_TRUE(overrides.Add("Count", ""));
    EXPECT_TRUE(overrides.Add("Flag", "1"));
    EXPECT_TRUE(overrides.Add("Flag", "0")); // a later line for the key replaces the earlier
    EXPECT_TRUE(overrides.Add("Long", std::string(300, 'x')));
    EXPECT_FALSE(overrides.Add("Broken", "two\nlines"));
    EXPECT_FALSE(overrides.Add("", "x"));
    EXPECT_FALSE(overrides.Empty());

    EXPECT_EQ(overrides.Find("Name"), "quoted");
    EXPECT_EQ(overrides.Find("Count"), ""); // an empty line is an empty text, not the default
    EXPECT_EQ(overrides.Find("FLAG"), "0"); // INI keys ignore the case of A-Z
    EXPECT_EQ(overrides.Find("Long"), std::string(255, 'x'));
    EXPECT_EQ(overrides.Find("Broken"), std::nullopt);
    EXPECT_EQ(overrides.Find("Missing"), std::nullopt);
}

TEST(SettingOverrides, HideTheFileOnlyForTheirOwnKeys) {
    TempFolder tmp;
    testsupport::WriteFile(tmp / "s.INI", "[Parameters]\r\nName=file\r\nCount=5\r\nItem0=a\r\n"
                                          "Item1=b\r\n");
    shared::TProfile profile;
    profile.SetFileName(tmp / "s.INI");
    profile.SetSection("Parameters");
    shared::SettingOverrides overrides;
    ASSERT_TRUE(overrides.Add("Count", "9"));
    ASSERT_TRUE(overrides.Add("Item0", ""));
    Sample s;
    kSampleTable.Load(s, shared::ProfileReader(profile, overrides));
    EXPECT_EQ(s.Name, "file");
    EXPECT_EQ(s.Count, 9);
    EXPECT_EQ(s.Items, (std::vector<std::string>{"x", "y"})); // as an empty Item0 line gives
}

// A list as the settings dialog stores it and the next start reads it: every entry comes back
// with its bytes (Shift-JIS, inner blanks, "=", ";" and quotes inside, 255 bytes), the file holds
// one line per entry by the profile rules, and storing the same list again leaves the file byte
// for byte.
TEST(SettingsTable, AListSurvivesTheRoundTripByteForByte) {
    TempFolder tmp;
    shared::TProfile profile;
    profile.SetFileName(tmp / "s.INI");
    profile.SetSection("Parameters");
    testsupport::WriteFile(tmp / "s.INI", "; kept\r\n[Parameters]\r\nName=mine\r\nItem1=old\r\n"
                                          "Item3=stale\r\n[Other]\r\nItem0=elsewhere\r\n");
    Sample s;
    s.Items = {"jpg",
               "\x83\x65\x83\x4c\x83\x58\x83\x67",
               "a = b",
               "x;y",
               "in \"side\" quotes",
               std::string(255, 'L'),
               "o'k"};
    for (int i = 0; i < 2000; ++i)
        s.Items.push_back("e" + std::to_string(i));
    constexpr std::array<const char*, 1> kItems = {"Item%d"};
    kSampleTable.Store(s, shared::ProfileWriter(profile), kItems);
    const std::string stored = ReadFile(tmp / "s.INI");

    // Item1 and Item3 are replaced where they stand; the others follow the section's last entry
    // in the order written; the other section keeps its own Item0.
    const auto line = [&](std::size_t i) {
        return "Item" + std::to_string(i) + "=" + (i < s.Items.size() ? s.Items[i] : "") + "\r\n";
    };
    std::string expected = "; kept\r\n[Parameters]\r\nName=mine\r\n" + line(1) + line(3) + line(0);
    for (std::size_t i = 2; i <= s.Items.size(); ++i)
        if (i != 3)
            expected += line(i);
    expected += "[Other]\r\nItem0=elsewhere\r\n";
    EXPECT_EQ(stored, expected);

    Sample back;
    kSampleTable.Load(back, shared::ProfileReader(profile));
    EXPECT_EQ(back.Items, s.Items);
    EXPECT_EQ(back.Name, "mine");
    kSampleTable.Store(back, shared::ProfileWriter(profile), kItems);
    EXPECT_EQ(ReadFile(tmp / "s.INI"), stored);

    // A shorter list ends at its empty key; the longer list's keys beyond it stay unread.
    back.Items = {"only"};
    kSampleTable.Store(back, shared::ProfileWriter(profile), kItems);
    Sample shorter;
    kSampleTable.Load(shorter, shared::ProfileReader(profile));
    EXPECT_EQ(shorter.Items, (std::vector<std::string>{"only"}));
}
