/*
 * Pins down how copy settings move between an INI file and a CopySettings record. The tests write
 * small INI files into a temporary folder, load them through a profile, and compare either the
 * record's fields or the exact bytes a store leaves behind. Loading fills in defaults, lets
 * override lines stand in for lines of the file, and reads each numbered list up to its first
 * empty key. The key order for loading and for both kinds of store is fixed here too, because
 * existing INI files must keep their lines. A last test covers resetting the job counters.
 */
#include <gtest/gtest.h>

#include <map>

#include "copier/core/copy_counters.h"
#include "copier/core/copy_settings.h"
#include "shared/profile.h"
#include "shared/setting_overrides.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopySettings;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Binds a profile to one INI path and to the [Parameters] section that the files written in these
// tests use. The path need not exist: some tests load through a profile whose file was never made,
// and others let the first store create it.
shared::TProfile ProfileFor(const std::string& ini) {
    shared::TProfile profile;
    profile.SetFileName(ini);
    profile.SetSection("Parameters");
    return profile;
}

TEST(CopySettingsTest, NoIniGivesTheDefaults) {
    TempFolder dir;
    shared::TProfile profile = ProfileFor(dir / "missing.INI");
    CopySettings s;
    // The three values set here differ from the defaults checked below (true, 200 and an empty
    // list), so a load that skipped a field whose key is missing would be noticed.
    s.ImageCopy = false; // loading must overwrite every field
    s.CopyImageSize = 1;
    s.SearchExtensions = {"old"};
    copier::LoadCopySettings(s, profile);
    EXPECT_TRUE(s.ImageCopy);
    EXPECT_FALSE(s.SmallImageCopy);
    EXPECT_EQ(s.CopyImageSize, 200);
    EXPECT_EQ(s.DestFolderNumber, 0);
    EXPECT_EQ(s.CopyFilesInFolder, 100);
    EXPECT_FALSE(s.UnderMakedFolder);
    EXPECT_TRUE(s.NoExtensionNoCopy);
    EXPECT_TRUE(s.FlagRenameNumber);
    EXPECT_EQ(s.RenameNumber, 0);
    EXPECT_EQ(s.RenumberDigit, 8);
    EXPECT_EQ(s.ErrorSizeX, 2500);
    EXPECT_EQ(s.ErrorSizeY, 2500);
    EXPECT_FALSE(s.MoreImageTypes);
    EXPECT_FALSE(s.FollowLinksOut);
    EXPECT_FALSE(s.VerifyCopies);
    EXPECT_FALSE(s.SkipHiddenFolders);
    EXPECT_EQ(s.CopyFromDir, "");
    EXPECT_EQ(s.CopyToDir, "");
    // Seventeen entries, compared as a vector, so their order counts as well as their spelling.
    // Loading supplies this list when the INI names no excluded extension; a record that was never
    // loaded has none.
    const std::vector<std::string> builtIn = {"cgi", "htm", "html", "shtml", "asp",    "zip",
                                              "lzh", "avi", "mdi",  "mpg",   "wav",    "mp3",
                                              "exe", "dll", "bmp",  "wd3",   "primary"};
    EXPECT_EQ(s.NoCollectionExtensions, builtIn);
    EXPECT_TRUE(s.SearchExtensions.empty());
    EXPECT_FALSE(testsupport::Exists(dir / "missing.INI")); // reading writes nothing
}

TEST(CopySettingsTest, ReadsStoredValuesTruthWordsAndListsUpToTheFirstGap) {
    TempFolder dir;
    // Each line carries a case of its own: a word for a truth value, a number other than 0 or 1, a
    // negative and a large number, text where a number belongs, a path with a space, and two lists
    // that break off in different ways.
    WriteFile(dir / "m.INI", "[Parameters]\r\n"
                             "ImageCopy=yes\r\n"
                             "SmallImageCopy=2\r\n"
                             "CopyImageSize=-5\r\n"
                             "DestFolderNumber=99999\r\n"
                             "CopyFilesInFolder=abc\r\n"
                             "UnderMakedFolder=1\r\n"
                             "NoExtensionNoCopy=0\r\n"
                             "FlagRenameNumber=0\r\n"
                             "RenameNumber=12\r\n"
                             "RenumberDigit=12\r\n"
                             "ErrorSizeX=3000\r\n"
                             "ErrorSizeY=4000\r\n"
                             "CopyFromDir=/a b/c\r\n"
                             "CopyToDir=/d\r\n"
                             "NoCollectionExtension0=txt\r\n"
                             "NoCollectionExtension1=HTM\r\n"
                             "NoCollectionExtension2=\r\n"
                             "NoCollectionExtension3=never\r\n"
                             "SearchExtension0=zip\r\n"
                             "SearchExtension2=gap\r\n");
    shared::TProfile profile = ProfileFor(dir / "m.INI");
    CopySettings s;
    copier::LoadCopySettings(s, profile);
    EXPECT_TRUE(s.ImageCopy);      // a true word
    EXPECT_TRUE(s.SmallImageCopy); // any value but 0
    // Numbers are taken as stored, without a lower limit; the 99999 below and the 12 digits
    // further down show the same for larger values.
    EXPECT_EQ(s.CopyImageSize, -5);
    EXPECT_EQ(s.DestFolderNumber, 99999);
    // The key is present, so its default of 100 does not come into play: "abc" is read as 0.
    EXPECT_EQ(s.CopyFilesInFolder, 0); // not a number
    EXPECT_TRUE(s.UnderMakedFolder);
    EXPECT_FALSE(s.NoExtensionNoCopy);
    EXPECT_FALSE(s.FlagRenameNumber);
    EXPECT_EQ(s.RenameNumber, 12);
    EXPECT_EQ(s.RenumberDigit, 12);
    EXPECT_EQ(s.ErrorSizeX, 3000);
    EXPECT_EQ(s.ErrorSizeY, 4000);
    EXPECT_EQ(s.CopyFromDir, "/a b/c");
    EXPECT_EQ(s.CopyToDir, "/d");
    // Key 2 is present but empty and ends the list, so "never" under key 3 is not reached. The
    // case of "HTM" is kept as written.
    EXPECT_EQ(s.NoCollectionExtensions, (std::vector<std::string>{"txt", "HTM"}));
    // Key 1 is absent here, not empty, and ends the list just the same, so "gap" under key 2 is
    // left out.
    EXPECT_EQ(s.SearchExtensions, (std::vector<std::string>{"zip"}));
}

TEST(CopySettingsTest, EmptyFirstExcludedKeyBringsBackTheBuiltInList) {
    TempFolder dir;
    // Key 0 is empty, so the list ends before its first entry and "x" under key 1 is not read. The
    // lines end in a bare line feed here, which the profile reads as well as the CR LF pairs used
    // elsewhere.
    WriteFile(dir / "m.INI", "[Parameters]\nNoCollectionExtension0=\nNoCollectionExtension1=x\n");
    shared::TProfile profile = ProfileFor(dir / "m.INI");
    CopySettings s;
    copier::LoadCopySettings(s, profile);
    // For the excluded extensions an empty list in the file means the built-in one, not "exclude
    // nothing". Size, first and last entry are enough to recognise it.
    EXPECT_EQ(s.NoCollectionExtensions.size(), 17u);
    EXPECT_EQ(s.NoCollectionExtensions.front(), "cgi");
    EXPECT_EQ(s.NoCollectionExtensions.back(), "primary");
}

TEST(CopySettingsTest, StoreWritesEveryDialogKeyAndEndsShorterListsWithAnEmptyKey) {
    TempFolder dir;
    shared::TProfile profile = ProfileFor(dir / "m.INI");
    CopySettings s;
    // Five entries go in first so that the second store, with three, has old keys to deal with.
    // The first store leaves keys 0 to 4 filled and key 5 empty.
    s.NoCollectionExtensions = {"a", "b", "c", "d", "e"};
    copier::StoreSettings(s, profile);
    s.SmallImageCopy = true;
    s.CopyImageSize = -7;
    s.CopyFilesInFolder = 3;
    s.ImageCopy = false;
    s.RenameNumber = 41;
    s.NoCollectionExtensions = {"x", "y", "z"};
    s.SearchExtensions = {};
    copier::StoreSettings(s, profile);

    // The second store rewrites keys 0 to 2 and puts an empty value in key 3 to end the list; it
    // does not delete what lies beyond, so key 4 still holds "e" and key 5 is still empty. The
    // empty search list is stored as an empty key 0. Values change where their lines stand, so the
    // order is the one the first store laid down.
    EXPECT_EQ(ReadFile(dir / "m.INI"), "[Parameters]\r\n"
                                       "SmallImageCopy=1\r\n"
                                       "CopyImageSize=-7\r\n"
                                       "DestFolderNumber=0\r\n"
                                       "CopyFilesInFolder=3\r\n"
                                       "UnderMakedFolder=0\r\n"
                                       "NoExtensionNoCopy=1\r\n"
                                       "ImageCopy=0\r\n"
                                       "FlagRenameNumber=1\r\n"
                                       "RenameNumber=41\r\n"
                                       "RenumberDigit=8\r\n"
                                       "ErrorSizeX=2500\r\n"
                                       "ErrorSizeY=2500\r\n"
                                       "NoCollectionExtension0=x\r\n"
                                       "NoCollectionExtension1=y\r\n"
                                       "NoCollectionExtension2=z\r\n"
                                       "NoCollectionExtension3=\r\n"
                                       "NoCollectionExtension4=e\r\n"
                                       "NoCollectionExtension5=\r\n"
                                       "SearchExtension0=\r\n"
                                       "MoreImageTypes=0\r\n");
    // Reading the file back shows that the leftover "e" does no harm: the empty key 3 stops the
    // list after x, y and z.
    CopySettings loaded;
    copier::LoadCopySettings(loaded, profile);
    EXPECT_EQ(loaded.NoCollectionExtensions, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(loaded.SmallImageCopy);
    EXPECT_FALSE(loaded.ImageCopy);
    EXPECT_EQ(loaded.CopyFilesInFolder, 3);
}

TEST(CopySettingsTest, JobWriteBackWritesTheFourKeysInOrderFromTheFolderLists) {
    TempFolder dir;
    WriteFile(dir / "m.INI", "[Parameters]\r\nCopyImageSize=300\r\n");
    shared::TProfile profile = ProfileFor(dir / "m.INI");
    CopySettings s;
    s.DestFolderNumber = 7;
    s.RenameNumber = -3;
    // Set to something other than the folder passed below, so that the file shows which of the two
    // is written: the argument, not the record's own field.
    s.CopyFromDir = "/not/this";
    copier::SaveJobSettings(s, "/src", "/dst", profile);
    // CopyImageSize stays at 300 although this record, never loaded, holds another value. The
    // write-back touches its four keys only and adds those the file lacks at the end.
    EXPECT_EQ(ReadFile(dir / "m.INI"), "[Parameters]\r\nCopyImageSize=300\r\n"
                                       "DestFolderNumber=7\r\nRenameNumber=-3\r\n"
                                       "CopyFromDir=/src\r\nCopyToDir=/dst\r\n");
}

TEST(CopySettingsTest, OverridesReadAsTheirIniLinesWould) {
    TempFolder dir;
    WriteFile(dir / "m.INI", "[Parameters]\r\nCopyImageSize=300\r\n"
                             "NoCollectionExtension0=a\r\nNoCollectionExtension1=b\r\n"
                             "NoCollectionExtension2=c\r\n");
    shared::TProfile profile = ProfileFor(dir / "m.INI");
    // Each call starts from new overrides and a new record, so nothing carries over from one call
    // to the next; only the INI file is shared. The lines come as a vector of pairs, not a map,
    // because one case below gives the same key twice and depends on the order.
    const auto load = [&](const std::vector<std::pair<std::string, std::string>>& lines) {
        shared::SettingOverrides overrides;
        for (const auto& [key, value] : lines)
            EXPECT_TRUE(overrides.Add(key, value)) << key;
        CopySettings s;
        copier::LoadCopySettings(s, profile, overrides);
        return s;
    };

    // Override values go through the same reading as file values: "no" is a false word, and "0x10"
    // is taken as hexadecimal, giving 16.
    CopySettings s = load({{"ImageCopy", "no"}, {"CopyFilesInFolder", "0x10"}});
    EXPECT_FALSE(s.ImageCopy);
    EXPECT_EQ(s.CopyFilesInFolder, 16);
    EXPECT_EQ(s.CopyImageSize, 300); // keys not overridden come from the file
    EXPECT_EQ(s.NoCollectionExtensions, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(load({{"ImageCopy", "TRUE"}}).ImageCopy);

    // The file has no SearchExtension keys at all, so a list can come from overrides alone.
    s = load({{"SearchExtension0", "zip"}, {"SearchExtension1", "lzh"}});
    EXPECT_EQ(s.SearchExtensions, (std::vector<std::string>{"zip", "lzh"}));
    // SearchExtension1 is given as "lzh" and then as an empty value. The later line replaces the
    // earlier one, and the empty value ends the list after "zip".
    s = load({{"SearchExtension0", "zip"}, {"SearchExtension1", "lzh"}, {"SearchExtension1", ""}});
    EXPECT_EQ(s.SearchExtensions, (std::vector<std::string>{"zip"})); // the last line counts

    // An empty key ends the list there, and an empty first key brings back the built-in list,
    // exactly as those lines in the file would.
    EXPECT_EQ(load({{"NoCollectionExtension1", ""}}).NoCollectionExtensions,
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(load({{"NoCollectionExtension0", ""}}).NoCollectionExtensions,
              copier::BuiltInNoCollectionExtensions());
    // Only entry 1 is replaced, and the list runs on into the file's key 2, so file and overrides
    // are merged key by key. The blanks around the value go as well as the quotes.
    EXPECT_EQ(load({{"NoCollectionExtension1", " 'x' "}}).NoCollectionExtensions,
              (std::vector<std::string>{"a", "x", "c"})); // quotes dropped too
    // Double quotes are dropped like single ones, while the space inside the path stays.
    EXPECT_EQ(load({{"CopyFromDir", " \"/a b\" "}}).CopyFromDir, "/a b");

    // Only keys the table knows are overrides; the command lines refuse the rest.
    EXPECT_NE(copier::kCopySettingKeys.Find("SearchExtension12"), nullptr);
    EXPECT_EQ(copier::kCopySettingKeys.Find("NoSuchKey"), nullptr);
    // A list key is matched by its name followed by a number: 12 is accepted above, the letter X
    // is not.
    EXPECT_EQ(copier::kCopySettingKeys.Find("SearchExtensionX"), nullptr);
}

TEST(CopySettingsTest, TheLoadAndStoreOrdersSpeltOut) {
    // Start-up reads every key in this order; each list is read up to its first empty key.
    std::vector<std::string> read;
    CopySettings s;
    // Load gets its values from a callback that receives the key and its default, so no INI file
    // is needed. This one notes each key asked for and hands back the default, except for one list
    // entry.
    copier::kCopySettingKeys.Load(s, [&](const std::string& key, const std::string& def) {
        read.push_back(key);
        // With "zip" for entry 0 the loader has to ask for entry 1 as well, gets an empty default
        // there and stops. That is why the expected order shows two SearchExtension keys but just
        // one NoCollectionExtension key.
        return key == "SearchExtension0" ? std::string("zip") : def;
    });
    EXPECT_EQ(
        read,
        (std::vector<std::string>{
            "ImageCopy",         "SmallImageCopy",   "CopyImageSize",     "DestFolderNumber",
            "CopyFilesInFolder", "UnderMakedFolder", "NoExtensionNoCopy", "FlagRenameNumber",
            "RenameNumber",      "RenumberDigit",    "ErrorSizeX",        "ErrorSizeY",
            "MoreImageTypes",    "CopyFromDir",      "CopyToDir",         "NoCollectionExtension0",
            "SearchExtension0",  "SearchExtension1", "FollowLinksOut",    "SourceHints",
            "VerifyCopies",      "SkipHiddenFolders", "LookAlikes",       "LookAlikeDistance",
            "LookAlikeSkip"}));
    EXPECT_EQ(s.SearchExtensions, (std::vector<std::string>{"zip"}));
    // The look-alike check is off unless asked for; its distance is the evaluated default.
    EXPECT_FALSE(s.LookAlikes);
    EXPECT_EQ(s.LookAlikeDistance, 8);
    EXPECT_FALSE(s.LookAlikeSkip);

    // The dialog's order is not the load order: ImageCopy, for one, is read first but stored
    // seventh. The two list names hold %d where the entry number goes. MoreImageTypes stands last
    // so that a file stored without it gains it at the end and keeps its other lines in place.
    EXPECT_EQ(std::vector<std::string>(copier::kDialogStoreOrder.begin(),
                                       copier::kDialogStoreOrder.end()),
              (std::vector<std::string>{
                  "SmallImageCopy", "CopyImageSize", "DestFolderNumber", "CopyFilesInFolder",
                  "UnderMakedFolder", "NoExtensionNoCopy", "ImageCopy", "FlagRenameNumber",
                  "RenameNumber", "RenumberDigit", "ErrorSizeX", "ErrorSizeY",
                  "NoCollectionExtension%d", "SearchExtension%d", "MoreImageTypes"}));
    // A finished job writes these four keys and leaves the rest of the file to the dialog's store.
    EXPECT_EQ(
        std::vector<std::string>(copier::kJobEndStoreOrder.begin(),
                                 copier::kJobEndStoreOrder.end()),
        (std::vector<std::string>{"DestFolderNumber", "RenameNumber", "CopyFromDir", "CopyToDir"}));
}

// Compares a record straight from its constructor with one loaded from an absent file, by storing
// both and comparing the text. Both sets of defaults have to be changed together, or this fails.
TEST(CopySettingsTest, ARecordNeverLoadedHoldsTheDefaultsAndNoLists) {
    TempFolder dir;
    shared::TProfile profile = ProfileFor(dir / "none.INI");
    CopySettings loaded;
    copier::LoadCopySettings(loaded, profile);
    const CopySettings fresh;
    // Two separate files, so that neither store finds lines left by the other.
    shared::TProfile a = ProfileFor(dir / "a.INI");
    shared::TProfile b = ProfileFor(dir / "b.INI");
    copier::StoreSettings(fresh, a);
    copier::StoreSettings(loaded, b);
    const std::string freshFile = ReadFile(dir / "a.INI");
    const std::string loadedFile = ReadFile(dir / "b.INI");
    // Every scalar key agrees; only the excluded list differs, which loading fills in.
    EXPECT_EQ(freshFile.substr(0, freshFile.find("NoCollectionExtension0")),
              loadedFile.substr(0, loadedFile.find("NoCollectionExtension0")));
    EXPECT_TRUE(fresh.NoCollectionExtensions.empty());
    EXPECT_TRUE(fresh.SearchExtensions.empty());
    EXPECT_EQ(fresh.CopyFilesInFolder, 100);
    EXPECT_TRUE(fresh.ImageCopy);
}

TEST(CopySettingsTest, MoreImageTypesReadsAsYesNoAndAFileWithoutItKeepsItsLines) {
    TempFolder dir;
    // Each line is appended to the same small file. The value -1 counts as on, since anything
    // other than 0 does.
    const std::pair<std::string, bool> cases[] = {
        {"", false}, // no such key: off, as every file written before it
        {"MoreImageTypes=0\r\n", false},
        {"MoreImageTypes=1\r\n", true},
        {"MoreImageTypes=-1\r\n", true},
    };
    for (const auto& [line, expected] : cases) {
        // The file is written anew and opened through a new profile for each case, so a line from
        // the case before cannot be read again.
        WriteFile(dir / "m.INI", "[Parameters]\r\nCopyImageSize=300\r\n" + line);
        shared::TProfile profile = ProfileFor(dir / "m.INI");
        CopySettings s;
        copier::LoadCopySettings(s, profile);
        EXPECT_EQ(s.MoreImageTypes, expected) << line;
    }

    // A file the dialog stored before the key came reads as it did, and stored again keeps every
    // line as it was, gaining the new key at the end only; the job's write-back never writes it.
    const std::string before = "[Parameters]\r\n"
                               "SmallImageCopy=0\r\nCopyImageSize=300\r\nDestFolderNumber=4\r\n"
                               "CopyFilesInFolder=100\r\nUnderMakedFolder=0\r\n"
                               "NoExtensionNoCopy=1\r\nImageCopy=1\r\nFlagRenameNumber=1\r\n"
                               "RenameNumber=9\r\nRenumberDigit=8\r\nErrorSizeX=2500\r\n"
                               "ErrorSizeY=2500\r\nNoCollectionExtension0=zip\r\n"
                               "NoCollectionExtension1=\r\nSearchExtension0=\r\n"
                               "CopyFromDir=/src\r\nCopyToDir=/dst\r\n";
    WriteFile(dir / "old.INI", before);
    shared::TProfile profile = ProfileFor(dir / "old.INI");
    CopySettings s;
    copier::LoadCopySettings(s, profile);
    EXPECT_FALSE(s.MoreImageTypes);
    // The record was loaded from this file and the folders passed are the ones it names, so all
    // four values equal what is stored (4, 9, /src and /dst) and the bytes must come out
    // unchanged.
    copier::SaveJobSettings(s, "/src", "/dst", profile);
    EXPECT_EQ(ReadFile(dir / "old.INI"), before);
    // The dialog's store writes the same values back, its lists again ending in an empty key, so
    // the one difference is the added line. It lands after CopyToDir, at the very end of the
    // section.
    copier::StoreSettings(s, profile);
    EXPECT_EQ(ReadFile(dir / "old.INI"), before + "MoreImageTypes=0\r\n");
    // The key now exists, so the second store changes its value in place; the comparison below
    // would show a second MoreImageTypes line.
    s.MoreImageTypes = true;
    copier::StoreSettings(s, profile);
    EXPECT_EQ(ReadFile(dir / "old.INI"), before + "MoreImageTypes=1\r\n");
    CopySettings reloaded;
    copier::LoadCopySettings(reloaded, profile);
    EXPECT_TRUE(reloaded.MoreImageTypes);
}

TEST(CopySettingsTest, AnIniWithoutTheNewSetupKeysKeepsTheirOldMeaning) {
    // A file an earlier version wrote, holding none of the keys a new setup writes: each reads as
    // it always has, whatever a new setup would have put there.
    TempFolder dir;
    // FollowLinksOut is on in the file, which shows that a stored value is honoured while the
    // absent keys fall back to their defaults.
    WriteFile(dir / "m.INI", "[Parameters]\r\nCopyImageSize=300\r\nFollowLinksOut=1\r\n");
    shared::TProfile profile = ProfileFor(dir / "m.INI");
    CopySettings s;
    copier::LoadCopySettings(s, profile);
    EXPECT_EQ(s.CopyImageSize, 300);
    EXPECT_TRUE(s.FollowLinksOut);
    EXPECT_EQ(s.ErrorSizeX, 2500);
    EXPECT_EQ(s.ErrorSizeY, 2500);
    EXPECT_FALSE(s.MoreImageTypes);
    EXPECT_FALSE(s.VerifyCopies);
    EXPECT_FALSE(s.SkipHiddenFolders);

    // A new setup's entries read back as the values they name, each key spelt as the table has it
    // (SourceHints belongs to the re-run hints, read where they are).
    const std::map<std::string, std::string> expected = {
        {"ErrorSizeX", "65535"}, {"ErrorSizeY", "65535"}, {"MoreImageTypes", "1"},
        {"VerifyCopies", "1"},   {"SourceHints", "1"},    {"SkipHiddenFolders", "1"}};
    // Collected into a map so that the comparison does not depend on the order in which the
    // entries are listed.
    std::map<std::string, std::string> entries;
    for (const shared::ProfileEntry& e : copier::NewSetupEntries())
        entries[e.key] = e.value;
    EXPECT_EQ(entries, expected);
    for (const auto& [key, value] : entries)
        if (key != "SourceHints") {
            // A key the table does not know would be written by a new setup and then never read by
            // LoadCopySettings, so the spelling is checked against the table itself.
            EXPECT_NE(copier::kCopySettingKeys.Find(key), nullptr) << key;
        }
}

TEST(CopyCountersTest, JobStartKeepsOnlyTheCopyListCount) {
    copier::CopyCounters c;
    c.CopyListCount = 5;
    // A value other than 0 in each field makes a counter that the reset missed stand out.
    c.ScanCount = c.CopyCount = c.NotCopiedCount = c.OutOfSizeCount = c.ErrorSizeCount =
        c.SkipCount = c.FolderFileCount = 9;
    c.ResetForJob();
    EXPECT_EQ(c.CopyListCount, 5);
    // Goes through the table of shown counters by pointer to member, so a counter added to that
    // table is checked for reset without a change here, though it needs a value other than 0 above
    // for the check to mean anything.
    for (const copier::CounterInfo& info : copier::ShownCounters()) {
        if (info.id != copier::CounterId::CopyListCount) {
            EXPECT_EQ(c.*(info.field), 0) << info.name;
        }
    }
    // Checked by name, so the result holds whether or not the table of shown counters lists this
    // field.
    EXPECT_EQ(c.FolderFileCount, 0);
}

} // namespace
