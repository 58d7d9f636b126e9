// TProfile as both programs use it: name an entry, then read or write it as text, number or
// truth value, always straight from and to a temporary INI file.
#include "shared/folder_listing.h"
#include "shared/profile.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace shared;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// The entry is still empty in the profile returned here, so a caller must use SetEntry before it
// can read or write a value. EmptyNamesTouchNoFile relies on that for its first case.
TProfile ProfileFor(const std::string& path) {
    TProfile profile;
    profile.SetFileName(path);
    profile.SetSection("Parameters");
    return profile;
}

// Files and folders both count, so a temporary left behind by a write shows up as one entry too
// many. The folder must exist, as the listing is used directly.
std::size_t EntryCount(const std::string& folder) {
    return ListFolder(folder, FolderListing::FilesAndFolders)->size();
}

} // namespace

TEST(Profile, InitialNamesAndCutNames) {
    TProfile profile;
    EXPECT_EQ(profile.FileName(), "WIN.INI");
    EXPECT_EQ(profile.Section(), "");
    EXPECT_EQ(profile.Entry(), "");
    EXPECT_EQ(profile.DefaultText(), "");
    // Section, entry and default text are each held to 255 bytes; the 300 given here lose their
    // last 45 without an error.
    profile.SetSection(std::string(300, 's'));
    profile.SetEntry(std::string(300, 'e'));
    profile.SetDefaultText(std::string(300, 'd'));
    // The path is 311 bytes long and must come back whole, since a cut path would name a different
    // file.
    const std::string longPath = "/tmp/" + std::string(300, 'p') + "/x.INI";
    profile.SetFileName(longPath);
    EXPECT_EQ(profile.Section(), std::string(255, 's'));
    EXPECT_EQ(profile.Entry(), std::string(255, 'e'));
    EXPECT_EQ(profile.DefaultText(), std::string(255, 'd'));
    EXPECT_EQ(profile.FileName(), longPath);
}

TEST(Profile, DefaultsWhenThereIsNoFile) {
    TempFolder tmp;
    TProfile profile = ProfileFor(tmp / "ondrel.INI");
    profile.SetEntry("MaxPixel");
    profile.SetDefaultText("200");
    // The default is a text even for numbers: Value() puts "200" through the same conversion as a
    // stored text.
    EXPECT_EQ(profile.Value(), 200);
    profile.SetEntry("HTMLListName");
    profile.SetDefaultText("index.html");
    EXPECT_EQ(profile.Text(), "index.html");
    // The default stays as last set.
    profile.SetEntry("ListName");
    EXPECT_EQ(profile.Text(), "index.html");
    // Reading a missing file must not create it, even after several defaults have been handed out.
    EXPECT_FALSE(testsupport::Exists(tmp / "ondrel.INI"));
}

TEST(Profile, WritesCreateTheFileAndReadBack) {
    TempFolder tmp;
    const std::string path = tmp / "ondrel.INI";
    TProfile profile = ProfileFor(path);
    profile.SetEntry("MaxPixel");
    profile.SetValue(640);
    EXPECT_EQ(ReadFile(path), "[Parameters]\r\nMaxPixel=640\r\n");
    // A default that differs from the stored number shows that the 640 below comes from the file.
    profile.SetDefaultText("200");
    EXPECT_EQ(profile.Value(), 640);
    profile.SetValue(-3);
    // The second write replaces the entry's line where it stands instead of adding another
    // MaxPixel.
    EXPECT_EQ(ReadFile(path), "[Parameters]\r\nMaxPixel=-3\r\n");
    EXPECT_EQ(profile.Value(), -3);
    profile.SetEntry("Flag");
    profile.SetState(true);
    EXPECT_EQ(profile.Text(), "True");
    // The words written by SetState also read as numbers, True as 1 and False as 0, so Value() and
    // State() agree on them.
    EXPECT_EQ(profile.Value(), 1);
    EXPECT_TRUE(profile.State());
    profile.SetState(false);
    EXPECT_EQ(profile.Text(), "False");
    EXPECT_EQ(profile.Value(), 0);
    EXPECT_EQ(ReadFile(path), "[Parameters]\r\nMaxPixel=-3\r\nFlag=False\r\n");
    // The lowest value is the edge case for formatting: its magnitude, 2147483648, does not fit in
    // int32_t, so negating it first would overflow.
    profile.SetValue(INT32_MIN);
    EXPECT_EQ(profile.Text(), "-2147483648");
    EXPECT_EQ(EntryCount(tmp.Path()), 1u); // no temporary left beside it
}

TEST(Profile, StoredTextsAndTheirValues) {
    // The two readings differ. Value() takes an optional sign, leading zeros, $ or 0x for hex, and
    // the words yes and true in any letter case as 1. State() is true only for those words or the
    // exact text 1, so "01" is the number 1 but not true, and 12 is not true either. Decimal
    // 2147483648 is out of range and gives 0, while $FFFFFFFF is taken as a 32-bit pattern and
    // gives -1.
    const struct {
        const char* stored; // as it stands after "=" in the file
        int32_t value;
        bool state;
    } cases[] = {
        {"12", 12, false},        {"+7", 7, false},
        {"007", 7, false},        {"$1F", 31, false},
        {"0x10", 16, false},      {"-2147483648", INT32_MIN, false},
        {"2147483648", 0, false}, {"12abc", 0, false},
        {"1.5", 0, false},        {"Yes", 1, true},
        {"yes", 1, true},         {"TRUE", 1, true},
        {"True", 1, true},        {"False", 0, false},
        {"1", 1, true},           {"01", 1, false},
        {"on", 0, false},         {"Y", 0, false},
        {"$FFFFFFFF", -1, false}, {"", 0, false},
        {"  640  ", 640, false},  // blanks around a value are not part of it
        {"\" 640\"", 640, false}, // leading spaces inside quotes are skipped by the number rule
        {"\"640 \"", 0, false},   // but nothing may follow the digits
        {"'yes'", 1, true},
    };
    TempFolder tmp;
    const std::string path = tmp / "mirvane.INI";
    TProfile profile = ProfileFor(path);
    profile.SetEntry("Setting");
    // No case expects 200, so a default slipping in is noticed. Text that is present but not a
    // number, such as "12abc", must give 0 and not the default.
    profile.SetDefaultText("200");
    // One profile serves all cases while the file changes underneath it, so a value remembered
    // from an earlier read would fail here.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("stored ") + c.stored);
        // The line is written directly, not through SetText, so that blanks and quotes reach the
        // reader exactly as listed.
        WriteFile(path, std::string("[Parameters]\r\nSetting=") + c.stored + "\r\n");
        EXPECT_EQ(profile.Value(), c.value);
        EXPECT_EQ(profile.State(), c.state);
    }
}

TEST(Profile, EmptyNamesTouchNoFile) {
    TempFolder tmp;
    const std::string path = tmp / "ondrel.INI";
    WriteFile(path, "[Parameters]\r\nMaxPixel=640\r\n");
    // The inode is noted because swapping in a new file with equal contents would change it, which
    // comparing the text alone cannot show.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    // Each of the three profiles lacks exactly one name: entry, section or file. The other two are
    // set, so each missing name is tested by itself.
    TProfile noEntry = ProfileFor(path);
    noEntry.SetDefaultText("200");
    TProfile noSection = ProfileFor(path);
    noSection.SetSection("");
    noSection.SetEntry("MaxPixel");
    noSection.SetDefaultText("200");
    TProfile noFile = ProfileFor("");
    noFile.SetEntry("MaxPixel");
    noFile.SetDefaultText("200");
    for (TProfile* profile : {&noEntry, &noSection, &noFile}) {
        profile->SetText("x");
        profile->SetValue(7);
        profile->SetState(true);
        // With a name missing, not even the default is used: Text() is empty and Value() is 0
        // although the default text is "200".
        EXPECT_EQ(profile->Text(), "");
        EXPECT_EQ(profile->Value(), 0);
        EXPECT_FALSE(profile->State());
    }
    EXPECT_EQ(ReadFile(path), "[Parameters]\r\nMaxPixel=640\r\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // not even rewritten with the same bytes
    EXPECT_EQ(EntryCount(tmp.Path()), 1u);
}

TEST(Profile, EmptyValueLetterCaseAndLongValue) {
    TempFolder tmp;
    const std::string path = tmp / "ondrel.INI";
    const std::string longValue(300, 'v');
    // The section is in capitals and the lines end in a bare LF, unlike the CRLF of a file the
    // profile creates itself.
    WriteFile(path, "[PARAMETERS]\nMaxPixel=\nHTMLListName=" + longValue + "\n");
    TProfile profile = ProfileFor(path);
    profile.SetSection("parameters");
    profile.SetEntry("maxpixel");
    profile.SetDefaultText("200");
    // An entry that is present but empty is not a missing one, so the default "200" must not
    // replace it.
    EXPECT_EQ(profile.Text(), "");
    EXPECT_EQ(profile.Value(), 0);
    profile.SetEntry("htmllistname");
    // Reading cuts at 255 bytes too, although the file holds 300.
    EXPECT_EQ(profile.Text(), std::string(255, 'v'));

    // A text written is cut like the buffer it passes through; the entry keeps its spelling.
    profile.SetText(std::string(300, 'w'));
    // The lower-case entry name must find and replace the existing line; the header's capitals and
    // the LF line ends survive the write.
    EXPECT_EQ(ReadFile(path),
              "[PARAMETERS]\nMaxPixel=\nHTMLListName=" + std::string(255, 'w') + "\n");
}

TEST(Profile, FailedWritesLeaveTheOldFileAndReportNothing) {
    TempFolder tmp;
    // A folder that does not exist: nothing is created.
    TProfile missingFolder = ProfileFor(tmp / "no such folder/ondrel.INI");
    missingFolder.SetEntry("MaxPixel");
    // The setter has to return normally although the write cannot succeed; an exception would fail
    // the test.
    missingFolder.SetValue(640);
    EXPECT_FALSE(testsupport::Exists(tmp / "no such folder"));

    // A read-only file keeps its contents, even for a user the system lets write anywhere.
    const std::string readOnly = tmp / "readonly.INI";
    WriteFile(readOnly, "[Parameters]\nMaxPixel=1\n");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    TProfile profile = ProfileFor(readOnly);
    profile.SetEntry("MaxPixel");
    profile.SetValue(640);
    // An entry not yet in the file takes the adding path, where MaxPixel above took the replacing
    // one. Neither may change a read-only file.
    profile.SetEntry("Other");
    profile.SetValue(5);
    EXPECT_EQ(ReadFile(readOnly), "[Parameters]\nMaxPixel=1\n");
    profile.SetEntry("MaxPixel");
    // Reading must still work after the refused writes and give the stored 1, not the 640 that was
    // asked for.
    EXPECT_EQ(profile.Value(), 1);

    // Something that is not a file is never replaced by a fresh INI.
    const std::string folder = tmp / "folder.INI";
    testsupport::MakeFolders(folder);
    TProfile onFolder = ProfileFor(folder);
    onFolder.SetEntry("MaxPixel");
    onFolder.SetValue(640);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(EntryCount(tmp.Path()), 2u); // readonly.INI and folder.INI, no temporaries
}

TEST(Profile, WriteThroughASymbolicLinkKeepsTheLink) {
    TempFolder tmp;
    const std::string real = tmp / "real.INI";
    const std::string link = tmp / "link.INI";
    WriteFile(real, "[Parameters]\nMaxPixel=1\n");
    // The target is relative, so it resolves against the folder holding the link, whatever the
    // working directory is.
    ASSERT_EQ(symlink("real.INI", link.c_str()), 0);
    TProfile profile = ProfileFor(link);
    profile.SetEntry("MaxPixel");
    // Replacing the path as given would turn the link into a plain file and leave real.INI at 1;
    // the write has to land on the link's target.
    profile.SetValue(2);
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report a regular file even when the
    // link is intact.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(real), "[Parameters]\nMaxPixel=2\n");
    EXPECT_EQ(profile.Value(), 2);
}
