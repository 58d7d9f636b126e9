// The settings file a first start writes: made with its entries only where nothing stands at its
// name, never over a file, a link or a dangling link, and nothing left behind where it cannot be
// made.
#include "shared/new_setup.h"

#include "shared/ini_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using shared::NewSetupOutcome;
using shared::WriteNewSetupIni;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

const std::vector<shared::ProfileEntry> kEntries = {{"ErrorSizeX", "65535"},
                                                    {"MoreImageTypes", "1"}};

} // namespace

TEST(NewSetup, NoFileGetsOneWithTheEntriesInTheSection) {
    TempFolder tmp;
    const std::string ini = tmp / "prog.INI";
    EXPECT_EQ(WriteNewSetupIni(ini, "Parameters", kEntries), NewSetupOutcome::Written);
    EXPECT_EQ(ReadFile(ini), "[Parameters]\r\nErrorSizeX=65535\r\nMoreImageTypes=1\r\n");
    EXPECT_EQ(shared::ReadProfileString(ini, "Parameters", "MoreImageTypes", "0"), "1");
    // Nothing but the file is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()),
                            std::filesystem::directory_iterator()),
              1);
    // A second start finds it and leaves it.
    WriteFile(ini, "[Parameters]\r\nMoreImageTypes=0\r\n");
    EXPECT_EQ(WriteNewSetupIni(ini, "Parameters", kEntries), NewSetupOutcome::IniExists);
    EXPECT_EQ(ReadFile(ini), "[Parameters]\r\nMoreImageTypes=0\r\n");
}

TEST(NewSetup, WhateverStandsAtTheNameIsLeftAlone) {
    TempFolder tmp;
    // An empty file: an INI of its own, whose keys keep their usual defaults.
    const std::string empty = tmp / "empty.INI";
    WriteFile(empty, "");
    EXPECT_EQ(WriteNewSetupIni(empty, "Parameters", kEntries), NewSetupOutcome::IniExists);
    EXPECT_EQ(ReadFile(empty), "");
    // A link to a file, and a link that leads nowhere: neither is written through.
    const std::string target = tmp / "target.INI";
    WriteFile(target, "[Other]\r\n");
    ASSERT_EQ(::symlink(target.c_str(), (tmp / "link.INI").c_str()), 0);
    EXPECT_EQ(WriteNewSetupIni(tmp / "link.INI", "Parameters", kEntries),
              NewSetupOutcome::IniExists);
    EXPECT_EQ(ReadFile(target), "[Other]\r\n");
    ASSERT_EQ(::symlink((tmp / "gone.INI").c_str(), (tmp / "dangling.INI").c_str()), 0);
    EXPECT_EQ(WriteNewSetupIni(tmp / "dangling.INI", "Parameters", kEntries),
              NewSetupOutcome::IniExists);
    EXPECT_FALSE(testsupport::Exists(tmp / "gone.INI"));
}

TEST(NewSetup, AFolderThatIsNotThereFailsQuietly) {
    TempFolder tmp;
    EXPECT_EQ(WriteNewSetupIni(tmp / "missing/prog.INI", "Parameters", kEntries),
              NewSetupOutcome::Failed);
    EXPECT_FALSE(testsupport::Exists(tmp / "missing"));
}

TEST(NewSetup, ACommandLineRunsWithTheValuesAndCompletesTheFileAfterwards) {
    TempFolder tmp;
    // The run's own --set lines stay as given; the others come from the new setup.
    shared::SettingOverrides given;
    ASSERT_TRUE(given.Add("MoreImageTypes", "0"));
    const shared::SettingOverrides merged = shared::WithNewSetup(given, kEntries);
    EXPECT_EQ(merged.Find("MoreImageTypes"), "0");
    EXPECT_EQ(merged.Find("ErrorSizeX"), "65535");

    // No file yet: written whole. A file the run made meanwhile gains only the keys it lacks.
    const std::string ini = tmp / "prog.INI";
    EXPECT_EQ(shared::CompleteNewSetup(ini, "Parameters", kEntries), NewSetupOutcome::Written);
    EXPECT_EQ(ReadFile(ini), "[Parameters]\r\nErrorSizeX=65535\r\nMoreImageTypes=1\r\n");
    WriteFile(ini, "[Parameters]\r\nRenameNumber=2\r\nErrorSizeX=100\r\n");
    EXPECT_EQ(shared::CompleteNewSetup(ini, "Parameters", kEntries), NewSetupOutcome::Written);
    EXPECT_EQ(ReadFile(ini),
              "[Parameters]\r\nRenameNumber=2\r\nErrorSizeX=100\r\nMoreImageTypes=1\r\n");
    EXPECT_EQ(shared::CompleteNewSetup(ini, "Parameters", kEntries), NewSetupOutcome::IniExists);
}
