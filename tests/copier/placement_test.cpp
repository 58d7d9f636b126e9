/*
 * Runs the choice of folder and name for each copy against real temporary folders. A Placer owns
 * the settings, counters and recording host, and the CopyPlacement objects it makes work on those,
 * so a test reads the outcome from the Placer as well as from the disk. The usual order is
 * AdvanceDestFolder to settle on a folder with room, MakeDestFolders to create it, then PlaceFile
 * for each source. The naming helpers MakeNumberName, CutAtReservedChar and MakeFreeName are also
 * tested alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "copier/core/copy_placement.h"
#include "recording_host.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopyCounters;
using copier::CopyPlacement;
using copier::CopySettings;
using copier::JobKind;
using testsupport::Exists;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// With `files` at 0 this only makes the folder, which some tests use to have an empty target
// ready.
void FillFolder(const std::string& folder, int files) {
    MakeFolders(folder);
    for (int i = 0; i < files; ++i)
        WriteFile(folder + "/f" + std::to_string(i), "x");
}

// The state one job would hold. Placements made from the same Placer share its settings and
// counters, so the folder number and the counts carry over from one to the next.
struct Placer {
    TempFolder dir;
    CopySettings settings;
    CopyCounters counters;
    copiertest::RecordingHost host;
    copier::ChCRC32 crc;
    Placer() {
        host.dest = dir / "dst";
        MakeFolders(host.dest);
        // Copies keep their source names unless a test turns renaming on, so the expected listings
        // can name s0.jpg, s1.jpg and so on.
        settings.FlagRenameNumber = false;
    }
    CopyPlacement Make(JobKind kind = JobKind::ImageJob) {
        return CopyPlacement(settings, counters, host, kind, crc);
    }
    // Places `n` new source files the way the job does, moving on when a folder fills.
    void PlaceMany(int n, bool listOnly = false) {
        CopyPlacement placement = Make();
        // Needed before the first file too: it passes over folders that are already full and sets
        // FolderFileCount to what the chosen one holds.
        placement.AdvanceDestFolder();
        for (int i = 0; i < n; ++i) {
            const std::string source = dir / ("src/s" + std::to_string(i) + ".jpg");
            WriteFile(source, "data" + std::to_string(i));
            if (!listOnly)
                placement.MakeDestFolders();
            ASSERT_TRUE(placement.PlaceFile(source, listOnly).placed);
            // PlaceFile raises the count but does not leave a full folder, so the caller moves the
            // number on and lets AdvanceDestFolder look at the next folder. This also runs after
            // the last file if that one fills its folder.
            if (counters.FolderFileCount >= settings.CopyFilesInFolder) {
                ++settings.DestFolderNumber;
                placement.AdvanceDestFolder();
            }
        }
    }
};

TEST(PlacementTest, FillsFoldersOfAHundredFromAnEmptyRoot) {
    Placer p;
    // One more than a folder holds: s0 to s99 fill 00000, and s100 is the first file in 00001.
    p.PlaceMany(101);
    EXPECT_EQ(copiertest::NamesIn(p.host.dest), (std::vector<std::string>{"00000", "00001"}));
    EXPECT_EQ(copiertest::NamesIn(p.host.dest + "/00000").size(), 100u);
    EXPECT_EQ(copiertest::NamesIn(p.host.dest + "/00001"), std::vector<std::string>{"s100.jpg"});
    EXPECT_EQ(p.settings.DestFolderNumber, 1);
    EXPECT_EQ(p.counters.CopyCount, 101);
    EXPECT_EQ(p.host.foldersMade, // one report per folder made
              (std::vector<std::string>{p.host.dest + "/00000", p.host.dest + "/00001"}));
}

TEST(PlacementTest, SkipsFullFoldersAndFillsOnesWithRoom) {
    Placer p;
    FillFolder(p.host.dest + "/00000", 100);
    FillFolder(p.host.dest + "/00001", 40);
    // 00000 is full and 00001 has room for 60, so s0 to s59 bring it to 100 and s60 opens 00002.
    p.PlaceMany(61);
    EXPECT_EQ(copiertest::NamesIn(p.host.dest + "/00001").size(), 100u);
    EXPECT_EQ(copiertest::NamesIn(p.host.dest + "/00002"), std::vector<std::string>{"s60.jpg"});
}

TEST(PlacementTest, CountsOnlyPlainVisibleFiles) {
    Placer p;
    FillFolder(p.host.dest + "/00000", 150); // over the limit: passed over
    FillFolder(p.host.dest + "/00001", 99);
    for (int i = 0; i < 5; ++i)
        MakeFolders(p.host.dest + "/00001/sub" + std::to_string(i));
    // If the hidden file or the five subfolders were counted, 00001 would reach its limit of 100
    // and the number would move on to 2.
    WriteFile(p.host.dest + "/00001/.hidden", "x");
    CopyPlacement placement = p.Make();
    placement.AdvanceDestFolder();
    EXPECT_EQ(p.settings.DestFolderNumber, 1);
    EXPECT_EQ(p.counters.FolderFileCount, 99);
}

TEST(PlacementTest, NestedLayoutUsesTheSameNumberTwiceAndCountsTheInnerFolder) {
    Placer p;
    p.settings.UnderMakedFolder = true;
    p.settings.DestFolderNumber = 3;
    p.settings.CopyFilesInFolder = 2;
    FillFolder(p.host.dest + "/00003", 5); // files in the outer folder do not count
    // With two files to a folder, s0 and s1 fill 00003/00003, and s2 goes to 00004/00004. Had the
    // five outer files counted, 00003 would have been passed over at once.
    p.PlaceMany(3);
    EXPECT_EQ(copiertest::NamesIn(p.host.dest + "/00003/00003"),
              (std::vector<std::string>{"s0.jpg", "s1.jpg"}));
    EXPECT_EQ(copiertest::NamesIn(p.host.dest + "/00004/00004"),
              std::vector<std::string>{"s2.jpg"});
    // The other-files job never nests, whatever UnderMakedFolder says.
    p.settings.ImageCopy = false;
    EXPECT_EQ(p.Make(JobKind::OtherFilesJob).CurrentFolder(), p.host.dest + "/00004");
    // Nor does the image job while ImageCopy is clear (the list command then counts flat folders).
    EXPECT_EQ(p.Make(JobKind::ImageJob).CurrentFolder(), p.host.dest + "/00004");
}

TEST(PlacementTest, FolderNamesKeepFiveDigitsSignAndWidth) {
    Placer p;
    p.settings.DestFolderNumber = 100000;
    EXPECT_EQ(p.Make().CurrentFolder(), p.host.dest + "/100000");
    // The sign takes one of the five places, which leaves four digits for the number.
    p.settings.DestFolderNumber = -1;
    EXPECT_EQ(p.Make().CurrentFolder(), p.host.dest + "/-0001");
    // A root that already ends in a slash must not give "//00007".
    p.host.dest = "/";
    p.settings.DestFolderNumber = 7;
    EXPECT_EQ(p.Make().CurrentFolder(), "/00007");
}

TEST(PlacementTest, NumberNames) {
    struct Case {
        int digit;
        int number;
        std::string source;
        std::string name;
    };
    const std::string longExtension = "." + std::string(250, 'e');
    // The width includes the sign, as in "-0012" for 5. Width 8 pads with zeros, 10 and 12 with
    // spaces, and a negative width puts the spaces after the number. A number longer than its
    // width stays whole. In the length cases the extension is kept first: 251 bytes of it leave 4
    // of the 255 for the number, so width 9 shrinks to 4 and gives "0012".
    const Case cases[] = {
        {8, 12, "a.JPG", "00000012.JPG"},
        {8, 12, "README", "00000012"},
        {5, 12, "x.tar.gz", "00012.gz"},
        {12, 12, "a.jpg", "          12.jpg"},
        {10, 7, "b.gif", "         7.gif"},
        {0, 12, "a.jpg", "12.jpg"},
        {2, 12345, "a.jpg", "12345.jpg"},
        {5, -12, "a.jpg", "-0012.jpg"},
        {-5, 12, "a.jpg", "12   .jpg"},
        {8, 2147483647, "a.", "2147483647."},
        // A name longer than 255 bytes cannot be made: the padding is narrowed to fit.
        {251, 12, "a.JPG", std::string(249, ' ') + "12.JPG"},
        {252, 12, "a.JPG", std::string(249, ' ') + "12.JPG"},
        {-255, 12, "a.JPG", "12" + std::string(249, ' ') + ".JPG"},
        {255, 7, "README", std::string(254, ' ') + "7"},
        {9, 12, "a" + longExtension, "0012" + longExtension},
        {9, 123456, "a" + longExtension, "123456" + longExtension}, // the number is never cut
    };
    for (const Case& c : cases) {
        CopySettings s;
        s.RenumberDigit = c.digit;
        s.RenameNumber = c.number;
        EXPECT_EQ(copier::MakeNumberName(c.source, s), c.name) << c.digit << " " << c.number;
        // Making a name uses up the number. The sum is done unsigned because adding 1 to
        // 2147483647 as a signed int would be undefined; the expected value there is the lowest
        // int32.
        EXPECT_EQ(s.RenameNumber, static_cast<int32_t>(static_cast<uint32_t>(c.number) + 1u));
    }
}

TEST(PlacementTest, CutAtTheFirstReservedCharacter) {
    EXPECT_EQ(copier::CutAtReservedChar("photo&1.jpg"), "photo");
    EXPECT_EQ(copier::CutAtReservedChar("plain.jpg"), "plain.jpg");
    for (char c : std::string("&@?=|^%$#!"))
        EXPECT_EQ(copier::CutAtReservedChar(std::string("ab") + c + "cd"), "ab") << c;
    // A reserved character in first place leaves an empty name.
    EXPECT_EQ(copier::CutAtReservedChar("#x"), "");
}

TEST(PlacementTest, FreeNamesAddANumberBeforeTheExtension) {
    TempFolder dir;
    EXPECT_EQ(copier::MakeFreeName(dir / "a.jpg"), dir / "a.jpg");
    WriteFile(dir / "a.jpg", "x");
    EXPECT_EQ(copier::MakeFreeName(dir / "a.jpg"), dir / "a(0).jpg");
    WriteFile(dir / "a(0).jpg", "x");
    MakeFolders(dir / "a(1).jpg"); // a folder takes the name as well
    // The numbers are tried upwards from 0: a file holds (0) and a folder holds (1), so (2) is the
    // first free one.
    EXPECT_EQ(copier::MakeFreeName(dir / "a.jpg"), dir / "a(2).jpg");
    WriteFile(dir / "README", "x");
    // Without an extension the number goes at the end, and a dot still follows it.
    EXPECT_EQ(copier::MakeFreeName(dir / "README"), dir / "README(0).");
    MakeFolders(dir / "f.d");
    WriteFile(dir / "f.d/name", "x"); // a "." in a folder name takes no part in the split
    EXPECT_EQ(copier::MakeFreeName(dir / "f.d/name"), dir / "f.d/name(0).");
}

TEST(PlacementTest, CopiesUnderTheSourceOrANumericNameAndNeverOverwrites) {
    Placer p;
    p.settings.FlagRenameNumber = true;
    p.settings.RenameNumber = 12;
    WriteFile(p.dir / "src/a.JPG", "new");
    FillFolder(p.host.dest + "/00000", 0);
    WriteFile(p.host.dest + "/00000/00000012.JPG", "old");
    CopyPlacement placement = p.Make();
    placement.AdvanceDestFolder();
    placement.MakeDestFolders();
    const copier::PlaceResult r = placement.PlaceFile(p.dir / "src/a.JPG", false);
    ASSERT_TRUE(r.placed);
    // The "(0)" is added to the numeric name, so a taken name costs no second number: RenameNumber
    // goes from 12 to 13 only.
    EXPECT_EQ(r.destination, p.host.dest + "/00000/00000012(0).JPG");
    EXPECT_EQ(ReadFile(p.host.dest + "/00000/00000012.JPG"), "old");
    EXPECT_EQ(ReadFile(r.destination), "new");
    EXPECT_EQ(p.settings.RenameNumber, 13);
    EXPECT_EQ(p.host.EventsStartingWith("file").back(), "file " + (p.dir / "src/a.JPG"));
    EXPECT_EQ(p.host.EventsStartingWith("target").back(), "target " + r.destination);
    // The other-files job never renames.
    p.settings.ImageCopy = false;
    WriteFile(p.dir / "src/b.zip", "zip");
    // FlagRenameNumber is still set here, yet b.zip keeps its name.
    CopyPlacement other = p.Make(JobKind::OtherFilesJob);
    EXPECT_EQ(other.PlaceFile(p.dir / "src/b.zip", false).destination,
              p.host.dest + "/00000/b.zip");
}

TEST(PlacementTest, ACopyFromMemoryUnderATakenNameGoesUnderTheNextFreeOneAndIsNamedOnce) {
    // The name is tried without a look first; the taken one is refused at naming, its journal
    // line taken back, and the copy made again under "(n)", which is looked for only then.
    struct Watch final : copier::CopyNamingWatch {
        // Both callbacks write to one list, so the test can check their order as well as their
        // number.
        std::vector<std::string> events;
        void Naming(const std::string& destination, const copier::FileCopyResult&) override {
            events.push_back("naming " + destination);
        }
        void NotNamed(const std::string& destination) override {
            events.push_back("not named " + destination);
        }
    } watch;
    Placer p;
    WriteFile(p.dir / "src/a.jpg", "new");
    FillFolder(p.host.dest + "/00000", 0);
    WriteFile(p.host.dest + "/00000/a.jpg", "old");
    WriteFile(p.host.dest + "/00000/a(0).jpg", "older");
    CopyPlacement placement = p.Make();
    placement.AdvanceDestFolder();
    placement.MakeDestFolders();
    // Handing PlaceFile the bytes already read makes it copy from memory instead of opening the
    // source again.
    const copier::WholeFileRead read = copier::ReadWholeFile(p.dir / "src/a.jpg");
    ASSERT_TRUE(read.file);
    const copier::PlaceResult r =
        placement.PlaceFile(p.dir / "src/a.jpg", false, read.file.get(), &watch);
    ASSERT_TRUE(r.placed);
    const std::string folder = p.host.dest + "/00000/";
    EXPECT_EQ(r.destination, folder + "a(1).jpg");
    EXPECT_EQ(ReadFile(folder + "a.jpg"), "old");
    EXPECT_EQ(ReadFile(folder + "a(0).jpg"), "older");
    EXPECT_EQ(ReadFile(r.destination), "new");
    // a(0).jpg is missing from the events because the search for a free name passes over it before
    // any copy is tried there. Each "naming" that fails is followed by its "not named", so only
    // a(1).jpg is left standing.
    EXPECT_EQ(watch.events, (std::vector<std::string>{"naming " + folder + "a.jpg",
                                                      "not named " + folder + "a.jpg",
                                                      "naming " + folder + "a(1).jpg"}));
    // Two attempts for one source still count as a single copy.
    EXPECT_EQ(p.counters.CopyCount, 1);
    EXPECT_EQ(copiertest::NamesIn(p.host.dest + "/00000"),
              (std::vector<std::string>{"a(0).jpg", "a(1).jpg", "a.jpg"}));
}

TEST(PlacementTest, ReservedCharactersInTheRootDoNotRedirectTheCopy) {
    Placer p;
    const std::string root = p.dir / "my#photos&more";
    MakeFolders(root);
    p.host.dest = root;
    WriteFile(p.dir / "src/x!1.jpg", "data");
    CopyPlacement placement = p.Make();
    placement.AdvanceDestFolder();
    placement.MakeDestFolders();
    const copier::PlaceResult r = placement.PlaceFile(p.dir / "src/x!1.jpg", false);
    ASSERT_TRUE(r.placed);
    // Only the file name is cut, at the "!", and the extension goes with the rest. Cutting the
    // whole path would have stopped at the "#" in the root and put the copy beside it, which the
    // listing below rules out.
    EXPECT_EQ(r.destination, root + "/00000/x");
    EXPECT_EQ(copiertest::NamesIn(p.dir.Path()),
              (std::vector<std::string>{"dst", "my#photos&more", "src"}));
}

TEST(PlacementTest, ListModeMakesNothingButCounts) {
    Placer p;
    p.settings.FlagRenameNumber = true;
    p.settings.CopyFilesInFolder = 2;
    p.PlaceMany(5, true);
    EXPECT_TRUE(copiertest::NamesIn(p.host.dest).empty());
    // Listing must not use up rename numbers, even with renaming on.
    EXPECT_EQ(p.settings.RenameNumber, 0);
    // Five files at two to a folder fill numbers 0 and 1 and leave one file in number 2, as in a
    // real copy, though none of these folders exists.
    EXPECT_EQ(p.settings.DestFolderNumber, 2);
    EXPECT_EQ(p.counters.FolderFileCount, 1);
    EXPECT_EQ(p.counters.CopyCount, 5);
}

TEST(PlacementTest, AFailedCopyIsNotCounted) {
    Placer p;
    CopyPlacement placement = p.Make();
    // No MakeDestFolders: the folder is missing, so the copy fails.
    WriteFile(p.dir / "src/a.jpg", "x");
    const copier::PlaceResult r = placement.PlaceFile(p.dir / "src/a.jpg", false);
    EXPECT_FALSE(r.placed);
    EXPECT_EQ(r.copy.status, copier::FileCopyStatus::Failed);
    // The counts move only after a successful copy; otherwise a failure would take up room in the
    // folder.
    EXPECT_EQ(p.counters.CopyCount, 0);
    EXPECT_EQ(p.counters.FolderFileCount, 0);
}

} // namespace
