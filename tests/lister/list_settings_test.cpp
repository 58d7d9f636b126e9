// ListSettings: defaults, load order and rules, the dialog's save order, --set overrides, RunDir.
#include "lister/core/list_settings.h"
#include "shared/profile.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lister;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(ListSettings, MissingKeysGiveTheDefaults) {
    TempFolder tmp;
    shared::TProfile profile;
    profile.SetFileName(tmp / "ondrel.INI");
    const ListSettings s = LoadListSettings(profile);
    EXPECT_EQ(s.HTMLListName, "index.html");
    EXPECT_EQ(s.MaxColumn, 6);
    EXPECT_EQ(s.MaxPixel, 200);
    EXPECT_EQ(s.SubImageColmn, 2);
    EXPECT_EQ(s.SubImageMaxSize, 640);
    EXPECT_TRUE(s.DisplayImageSize);
    EXPECT_TRUE(s.MakeSmallImageAndOrgImageList);
    EXPECT_FALSE(s.MakeSmallImage || s.NextPrevIndex || s.DisplayFileSize || s.ZoomImage ||
                 s.ContinueMaked || s.ImageSurelyCreate || s.ImageInfo || s.DisplayDateTime ||
                 s.DisplayTime);
    // The table's defaults and the struct's agree, so every front end starts from the same.
    const ListSettings fresh;
    for (const ListSettingKey& key : kListSettingKeys)
        EXPECT_EQ(ListSettingText(fresh, key), key.defaultText) << key.key;
}

TEST(ListSettings, ReadsStoredValuesByTheProfileRules) {
    TempFolder tmp;
    WriteFile(tmp / "ondrel.INI",
              "[Parameters]\r\nHTMLListName=\r\nMaxPixel=0x100\r\n"
              "MaxColumn=-3\r\nMakeSmallImage=5\r\nDisplayImageSize=0\r\n"
              "ZoomImage=yes\r\nSubImageMaxSize=12px\r\nRunDir=/pics/00004\r\n");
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
    EXPECT_EQ(ReadRunDir(profile), "/pics/00004");
}

TEST(ListSettings, StoresEveryKeyInTheDialogsOrderAndReadsBackTheSame) {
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
    StoreListSettings(profile, s);

    std::istringstream lines(ReadFile(tmp / "ondrel.INI"));
    std::vector<std::string> keys;
    for (std::string line; std::getline(lines, line);)
        if (line.find('=') != std::string::npos)
            keys.push_back(line.substr(0, line.find('=')));
    EXPECT_EQ(keys,
              std::vector<std::string>(kListSettingSaveOrder.begin(), kListSettingSaveOrder.end()));
    const ListSettings back = LoadListSettings(profile);
    for (const ListSettingKey& key : kListSettingKeys)
        EXPECT_EQ(ListSettingText(back, key), ListSettingText(s, key)) << key.key;

    RecordRunDir(profile, "/pics/00003");
    EXPECT_EQ(ReadRunDir(profile), "/pics/00003");
    EXPECT_EQ(LoadListSettings(profile).MaxPixel, -1); // RunDir leaves the settings alone
}

TEST(ListSettings, SetListSettingTakesTheValueRule) {
    ListSettings s;
    EXPECT_TRUE(SetListSetting(s, "MaxPixel", "$20"));
    EXPECT_EQ(s.MaxPixel, 32);
    EXPECT_TRUE(SetListSetting(s, "ImageInfo", "TRUE"));
    EXPECT_TRUE(s.ImageInfo);
    EXPECT_TRUE(SetListSetting(s, "DisplayImageSize", "0"));
    EXPECT_FALSE(s.DisplayImageSize);
    EXPECT_TRUE(SetListSetting(s, "HTMLListName", " a b.html"));
    EXPECT_EQ(s.HTMLListName, " a b.html");
    EXPECT_FALSE(SetListSetting(s, "maxpixel", "1")); // keys are spelt exactly
    EXPECT_FALSE(SetListSetting(s, "RunDir", "/x"));
    EXPECT_EQ(s.MaxPixel, 32);
    // Load and save orders name every key once.
    for (const auto* order : {&kListSettingLoadOrder, &kListSettingSaveOrder})
        for (const ListSettingKey& key : kListSettingKeys)
            EXPECT_EQ(std::count_if(order->begin(), order->end(),
                                    [&](const char* k) { return std::string(k) == key.key; }),
                      1)
                << key.key;
}
