// ListSettings and the window's place: defaults, the load and store orders, the profile's reading
// rules, overrides read as INI lines, RunDir.
#include "lister/core/list_settings.h"
#include "shared/profile.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lister;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// The keys of the INI lines holding "=", in file order.
std::vector<std::string> KeysInFile(const std::string& path) {
    std::istringstream lines(ReadFile(path));
    std::vector<std::string> keys;
    for (std::string line; std::getline(lines, line);)
        if (line.find('=') != std::string::npos)
            keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

template <class Record>
std::vector<std::string> TableOrder(const shared::SettingsTable<Record>& table) {
    std::vector<std::string> keys;
    for (const auto& key : table.Keys())
        keys.emplace_back(key.key);
    return keys;
}

void ExpectDefaults(const ListSettings& s) {
    EXPECT_EQ(s.HTMLListName, "index.html");
    EXPECT_EQ(s.MaxColumn, 6);
    EXPECT_EQ(s.MaxPixel, 200);
    EXPECT_EQ(s.SubImageColmn, 2);
    EXPECT_EQ(s.SubImageMaxSize, 640);
    EXPECT_TRUE(s.DisplayImageSize);
    EXPECT_TRUE(s.MakeSmallImageAndOrgImageList);
    EXPECT_FALSE(s.MakeSmallImage || s.NextPrevIndex || s.DisplayFileSize || s.ZoomImage ||
                 s.ContinueMaked || s.ImageSurelyCreate || s.ImageInfo || s.DisplayDateTime ||
                 s.DisplayTime || s.MoreImageTypes);
    EXPECT_EQ(s.Jobs, 0);      // one worker per core
    EXPECT_EQ(s.PageStyle, 0); // the classic page
}

// The order the settings are read at start-up; the creation settings dialog writes them in the
// same order, all but Jobs.
const std::vector<std::string> kListSettingsOrder = {
    "HTMLListName",
    "MaxPixel",
    "MaxColumn",
    "MakeSmallImage",
    "NextPrevIndex",
    "DisplayImageSize",
    "DisplayFileSize",
    "ZoomImage",
    "ContinueMaked",
    "ImageSurelyCreate",
    "ImageInfo",
    "MakeSmallImageAndOrgImageList",
    "SubImageColmn",
    "SubImageMaxSize",
    "DisplayDateTime",
    "DisplayTime",
    "MoreImageTypes",
    "PageStyle",
    "Jobs",
};

} // namespace

TEST(ListSettings, MissingKeysGiveTheDefaults) {
    TempFolder tmp;
    shared::TProfile profile;
    profile.SetFileName(tmp / "ondrel.INI");
    ExpectDefaults(LoadListSettings(profile));
    // A record never loaded starts from the same defaults, so every front end starts alike.
    ExpectDefaults(ListSettings());
    EXPECT_FALSE(testsupport::Exists(tmp / "ondrel.INI")); // reading writes nothing
}

TEST(ListSettings, ReadsStoredValuesByTheProfileRules) {
    TempFolder tmp;
    WriteFile(tmp / "ondrel.INI",
              "[Parameters]\r\nHTMLListName=\r\nMaxPixel=0x100\r\n"
              "MaxColumn=-3\r\nMakeSmallImage=5\r\nDisplayImageSize=0\r\n"
              "ZoomImage=yes\r\nSubImageMaxSize=12px\r\nRunDir=/pics/00004\r\nJobs=3\r\n");
    shared::TProfile profile;
    profile.SetFileName(tmp / "ondrel.INI");
    const ListSettings s = LoadListSettings(profile);
    EXPECT_EQ(s.HTMLListName, ""); // an empty text gives an empty name
    EXPECT_EQ(s.MaxPixel, 256);
    EXPECT_EQ(s.MaxColumn, -3);
    EXPECT_TRUE(s.MakeSmallImage); // any value but 0 is yes
    EXPECT_FALSE(s.DisplayImageSize);
    EXPECT_TRUE(s.ZoomImage);
    EXPECT_EQ(s.SubImageMaxSize, 0); // not a profile number
    EXPECT_EQ(s.Jobs, 3);
    EXPECT_EQ(ReadRunDir(profile), "/pics/00004");
}

TEST(ListSettings, LoadsAndStoresInOneOrderSpeltOutHere) {
    EXPECT_EQ(TableOrder(kListSettingKeys), kListSettingsOrder);

    TempFolder tmp;
    shared::TProfile profile;
    profile.SetFileName(tmp / "ondrel.INI");
    ListSettings s;
    s.HTMLListName = "list.htm";
    s.MaxColumn = 3;
    s.MaxPixel = -1;
    s.MakeSmallImage = true;
    s.DisplayImageSize = false;
    s.DisplayTime = true;
    s.Jobs = 3; // read from the INI, never written: the dialog's file keeps its keys
    StoreListSettings(profile, s);
    EXPECT_EQ(ReadFile(tmp / "ondrel.INI"),
              "[Parameters]\r\nHTMLListName=list.htm\r\nMaxPixel=-1\r\nMaxColumn=3\r\n"
              "MakeSmallImage=1\r\nNextPrevIndex=0\r\nDisplayImageSize=0\r\n"
              "DisplayFileSize=0\r\nZoomImage=0\r\nContinueMaked=0\r\nImageSurelyCreate=0\r\n"
              "ImageInfo=0\r\nMakeSmallImageAndOrgImageList=1\r\nSubImageColmn=2\r\n"
              "SubImageMaxSize=640\r\nDisplayDateTime=0\r\nDisplayTime=1\r\n"
              "MoreImageTypes=0\r\nPageStyle=0\r\n");

    // What is read back writes the same file again.
    shared::TProfile copy;
    copy.SetFileName(tmp / "copy.INI");
    StoreListSettings(copy, LoadListSettings(profile));
    EXPECT_EQ(ReadFile(tmp / "copy.INI"), ReadFile(tmp / "ondrel.INI"));

    RecordRunDir(profile, "/pics/00003");
    EXPECT_EQ(ReadRunDir(profile), "/pics/00003");
    EXPECT_EQ(LoadListSettings(profile).MaxPixel, -1); // RunDir leaves the settings alone
}

TEST(ListSettings, OverridesReadAsTheirIniLinesWould) {
    TempFolder tmp;
    WriteFile(tmp / "ondrel.INI", "[Parameters]\r\nMaxColumn=3\r\nMaxPixel=50\r\nZoomImage=1\r\n");
    shared::TProfile profile;
    profile.SetFileName(tmp / "ondrel.INI");
    shared::SettingOverrides overrides;
    ASSERT_TRUE(overrides.Add("MaxPixel", "$20"));
    ASSERT_TRUE(overrides.Add("ImageInfo", "TRUE"));
    ASSERT_TRUE(overrides.Add("DisplayImageSize", "0"));
    ASSERT_TRUE(overrides.Add("HTMLListName", " a b.html"));
    ASSERT_TRUE(overrides.Add("ZoomImage", ""));
    ASSERT_TRUE(overrides.Add("SubImageColmn", "\"7\""));
    const ListSettings s = LoadListSettings(profile, overrides);
    EXPECT_EQ(s.MaxPixel, 32);
    EXPECT_TRUE(s.ImageInfo);
    EXPECT_FALSE(s.DisplayImageSize);
    EXPECT_EQ(s.HTMLListName, "a b.html"); // the INI drops blanks around a value
    EXPECT_FALSE(s.ZoomImage);             // an empty value reads as 0, not as the default
    EXPECT_EQ(s.SubImageColmn, 7);         // and drops one pair of quotes
    EXPECT_EQ(s.MaxColumn, 3);             // keys not overridden come from the file
    EXPECT_EQ(s.SubImageMaxSize, 640);     // or from their defaults

    shared::SettingOverrides emptyName;
    ASSERT_TRUE(emptyName.Add("HTMLListName", ""));
    EXPECT_EQ(LoadListSettings(profile, emptyName).HTMLListName, "");
}

TEST(WindowPlace, DefaultsAreTheDesignPlaceAndKeysKeepTheirOrder) {
    EXPECT_EQ(TableOrder(kWindowPlaceKeys),
              (std::vector<std::string>{"WindowLeft", "WindowTop", "WindowHeight", "WindowWidth",
                                        "SplitterPosition"}));
    TempFolder tmp;
    WriteFile(tmp / "ondrel.INI", "[Parameters]\r\nWindowTop=-20\r\nSplitterPosition=abc\r\n");
    shared::TProfile profile;
    profile.SetFileName(tmp / "ondrel.INI");
    const WindowPlace read = LoadWindowPlace(profile);
    EXPECT_EQ(read.WindowLeft, 308);
    EXPECT_EQ(read.WindowTop, -20);
    EXPECT_EQ(read.WindowHeight, 460);
    EXPECT_EQ(read.WindowWidth, 630);
    EXPECT_EQ(read.SplitterPosition, 0); // not a number
    const WindowPlace fresh;
    EXPECT_EQ(fresh.WindowLeft, 308);
    EXPECT_EQ(fresh.SplitterPosition, 140);

    WindowPlace place;
    place.WindowLeft = 1;
    place.WindowTop = 2;
    place.WindowHeight = 3;
    place.WindowWidth = 4;
    place.SplitterPosition = 5;
    shared::TProfile placeProfile;
    placeProfile.SetFileName(tmp / "place.INI");
    StoreWindowPlace(placeProfile, place);
    EXPECT_EQ(ReadFile(tmp / "place.INI"), "[Parameters]\r\nWindowLeft=1\r\nWindowTop=2\r\n"
                                           "WindowHeight=3\r\nWindowWidth=4\r\n"
                                           "SplitterPosition=5\r\n");
    EXPECT_EQ(KeysInFile(tmp / "place.INI"), TableOrder(kWindowPlaceKeys));
}

TEST(ListSettings, MoreImageTypesReadsAsYesNoAndAFileWithoutItKeepsItsLines) {
    TempFolder tmp;
    const std::pair<std::string, bool> cases[] = {
        {"", false}, // no such key: off, as every file written before it
        {"MoreImageTypes=0\r\n", false},
        {"MoreImageTypes=1\r\n", true},
        {"MoreImageTypes=yes\r\n", true},
        {"MoreImageTypes=\r\n", false},
    };
    for (const auto& [line, expected] : cases) {
        WriteFile(tmp / "ondrel.INI", "[Parameters]\r\nMaxColumn=3\r\n" + line);
        shared::TProfile profile;
        profile.SetFileName(tmp / "ondrel.INI");
        EXPECT_EQ(LoadListSettings(profile).MoreImageTypes, expected) << line;
    }
    shared::SettingOverrides on;
    ASSERT_TRUE(on.Add("MoreImageTypes", "1"));
    shared::TProfile profile;
    profile.SetFileName(tmp / "ondrel.INI");
    EXPECT_TRUE(LoadListSettings(profile, on).MoreImageTypes);

    // A file the dialog saved before the key came reads as it did, and saved again keeps every
    // line as it was, gaining the new key at the end only.
    const std::string before =
        "[Parameters]\r\nHTMLListName=list.htm\r\nMaxPixel=-1\r\nMaxColumn=3\r\n"
        "MakeSmallImage=1\r\nNextPrevIndex=0\r\nDisplayImageSize=0\r\n"
        "DisplayFileSize=0\r\nZoomImage=0\r\nContinueMaked=0\r\nImageSurelyCreate=0\r\n"
        "ImageInfo=0\r\nMakeSmallImageAndOrgImageList=1\r\nSubImageColmn=2\r\n"
        "SubImageMaxSize=640\r\nDisplayDateTime=0\r\nDisplayTime=1\r\nRunDir=/pics/00003\r\n";
    WriteFile(tmp / "old.INI", before);
    profile.SetFileName(tmp / "old.INI");
    ListSettings s = LoadListSettings(profile);
    EXPECT_FALSE(s.MoreImageTypes);
    StoreListSettings(profile, s);
    EXPECT_EQ(ReadFile(tmp / "old.INI"), before + "MoreImageTypes=0\r\nPageStyle=0\r\n");
    s.MoreImageTypes = true;
    StoreListSettings(profile, s);
    EXPECT_EQ(ReadFile(tmp / "old.INI"), before + "MoreImageTypes=1\r\nPageStyle=0\r\n");
    EXPECT_TRUE(LoadListSettings(profile).MoreImageTypes);
}
