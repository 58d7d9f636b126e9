/*
 * Drives CopyJob in this process on temporary folders and checks what it counts, copies, writes
 * and reports. A recording host supplies source, destination and the answer to the save offer, and
 * keeps the job's reports as events. Its onPump hook runs in the middle of a job, which is where
 * tests abort, start a second job or delete folders. The copy list and the rename number stay in
 * the job object, so the order of runs on one fixture matters. The fault tests check that only
 * finished copies are registered, so that a later run can take up the rest.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "copier/core/copy_job.h"
#include "job_fixture.h"
#include "recording_host.h"
#include "scratch_mount.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopyJob;
using copier::CopyListEntry;
using copier::JobKind;
using copier::JobOutcome;
using copiertest::FilesUnder;
using copiertest::GifBytes;
using copiertest::JpegBytes;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Hides the base of the same name and adds two short forms. Ini() reads the file from disk at each
// call, so it shows what the job has really written, not what the profile holds in memory.
struct JobFixture : copiertest::JobFixture {
    std::string Ini() const { return ReadFile(dir / "mirvane.INI"); }
    const copier::CopyCounters& C() const { return job.Counters(); }
};

// A source tree for the image job: folder a with one file of every outcome, folder b with a
// copy of a's first image under another name, and files lying directly in the source.
void MakeImageTree(const std::string& src) {
    WriteFile(src + "/top.jpg", JpegBytes(500, 500, "top")); // never collected
    WriteFile(src + "/a/big1.jpg", JpegBytes(300, 300, "one"));
    WriteFile(src + "/a/big2.gif", GifBytes(250, 400, "two"));
    // One side is enough to go past the error size: 3000 wide, but only 300 high.
    WriteFile(src + "/a/huge.jpg", JpegBytes(3000, 300, "three"));
    WriteFile(src + "/a/small.jpg", JpegBytes(100, 100, "four"));
    // Listed for its extension, then found to be no image, which is what NotCopiedCount counts.
    WriteFile(src + "/a/text.jpg", "just text");
    WriteFile(src + "/a/index.html", "<html>");
    // The bytes are a JPEG's, but a name without an extension is not listed.
    WriteFile(src + "/a/README", JpegBytes(300, 300, "readme"));
    WriteFile(src + "/b/same-as-big1.jpeg", JpegBytes(300, 300, "one"));
}

TEST(CopyJobTest, ImageJobCountsEveryOutcomeAndCopiesOnlyNewImages) {
    JobFixture f;
    MakeImageTree(f.host.source);
    f.job.Settings().RenameNumber = 5;
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::Completed);
    // 6 = 2 copied + 1 no image + 1 too small + 1 too large + 1 duplicate. Files left out by name,
    // or lying directly in the source, are in none of the counters.
    EXPECT_EQ(f.C().ScanCount, 6); // index.html and README are not listed
    EXPECT_EQ(f.C().CopyCount, 2);
    EXPECT_EQ(f.C().NotCopiedCount, 1);
    EXPECT_EQ(f.C().OutOfSizeCount, 1);
    EXPECT_EQ(f.C().ErrorSizeCount, 1);
    EXPECT_EQ(f.C().SkipCount, 1);
    EXPECT_EQ(f.C().CopyListCount, 2);
    // Numbering starts at the RenameNumber set above, and a copy keeps its source's extension.
    EXPECT_EQ(FilesUnder(f.host.dest),
              (std::vector<std::string>{"00000/00000005.jpg", "00000/00000006.gif"}));
    EXPECT_EQ(ReadFile(f.host.dest + "/00000/00000006.gif"), GifBytes(250, 400, "two"));
    EXPECT_EQ(f.job.Settings().RenameNumber, 7);
    // The whole file is compared: the job stores these four keys here and no other setting.
    EXPECT_EQ(f.Ini(), "[Parameters]\r\nDestFolderNumber=0\r\nRenameNumber=7\r\n"
                       "CopyFromDir=" +
                           f.host.source + "\r\nCopyToDir=" + f.host.dest + "\r\n");

    // The reports: phases in order, progress per folder, the scanned count once a folder is
    // listed and the other counters once it is handled, the folders and files in hand.
    EXPECT_EQ(
        f.host.EventsStartingWith({"job", "phase"}),
        (std::vector<std::string>{"job copying", "phase start collecting", "phase end collecting",
                                  "phase start copying", "phase end copying"}));
    EXPECT_EQ(f.host.EventsStartingWith("progress"),
              (std::vector<std::string>{"progress 0 of 2", "progress 0 of 2", "progress 1 of 2",
                                        "progress 2 of 2"}));
    using copiertest::CountersEvent;
    // The first argument is the list count, then come scanned and copied, and the last is skipped.
    // Folder a is listed (5 scanned), then handled (2 copied, 1 of each refused kind); b is listed
    // (6), then handled (1 skipped).
    EXPECT_EQ(f.host.EventsStartingWith("counters"),
              (std::vector<std::string>{
                  CountersEvent(0, 5, 0, 0, 0, 0, 0), CountersEvent(2, 5, 2, 1, 1, 1, 0),
                  CountersEvent(2, 6, 2, 1, 1, 1, 0), CountersEvent(2, 6, 2, 1, 1, 1, 1)}));
    const std::string a = f.host.source + "/a";
    const std::string b = f.host.source + "/b";
    // Only the two new images are named as the file in hand, each followed by its target. The
    // refused files and the duplicate are settled without such a report.
    EXPECT_EQ(f.host.EventsStartingWith({"walk", "folder", "file", "target"}),
              (std::vector<std::string>{
                  "walk started", "folder " + a, "folder " + b, "file " + a + "/big1.jpg",
                  "target " + f.host.dest + "/00000/00000005.jpg", "file " + a + "/big2.gif",
                  "target " + f.host.dest + "/00000/00000006.gif"}));
    // The second copy finds the folder in place, so it is made once.
    EXPECT_EQ(f.host.foldersMade, std::vector<std::string>{f.host.dest + "/00000"});
    EXPECT_EQ(f.host.events.back(), "save offer");
    EXPECT_FALSE(f.host.failuresReported);
}

TEST(CopyJobTest, ASecondRunSkipsWhatTheListHoldsAndSavesTheList) {
    JobFixture f;
    MakeImageTree(f.host.source);
    f.job.RunCopyJob(JobKind::ImageJob, false);
    // With an answer the host gives the path to save to, so the list is written and the last event
    // is no longer the offer.
    f.host.saveAnswer = f.dir / "list.FLS";
    f.host.events.clear();
    const auto again = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(again.outcome, JobOutcome::Completed);
    // Counters not yet published in this job keep the values the last job published.
    using copiertest::CountersEvent;
    EXPECT_EQ(f.host.EventsStartingWith("counters"),
              (std::vector<std::string>{
                  CountersEvent(2, 5, 2, 1, 1, 1, 1), CountersEvent(2, 5, 0, 1, 1, 1, 2),
                  CountersEvent(2, 6, 0, 1, 1, 1, 2), CountersEvent(2, 6, 0, 1, 1, 1, 3)}));
    EXPECT_EQ(f.host.events.back(), "list idle");
    EXPECT_EQ(f.C().CopyCount, 0);
    // Both big images and the copy in b are now in the list. The three refused files are judged
    // anew and give the same counts as before.
    EXPECT_EQ(f.C().SkipCount, 3);
    EXPECT_EQ(f.C().CopyListCount, 2); // lives for the run, never reset
    EXPECT_EQ(FilesUnder(f.host.dest).size(), 2u);
    ASSERT_EQ(again.saveStatus, copier::CopyListFileStatus::Done);
    EXPECT_EQ(ReadFile(f.dir / "list.FLS"), copier::FormatCopyList(f.job.List()));
}

TEST(CopyJobTest, ListModeRegistersCountsAndMovesTheFolderNumberWithoutCopying) {
    JobFixture f;
    MakeImageTree(f.host.source);
    f.job.Settings().ImageCopy = false; // the list command runs the image job regardless
    f.job.Settings().CopyFilesInFolder = 1;
    f.job.Settings().RenameNumber = 40;
    WriteFile(f.host.dest + "/00000/existing", "x");
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, true);
    EXPECT_EQ(result.outcome, JobOutcome::Completed);
    EXPECT_EQ(f.C().CopyCount, 2);
    EXPECT_EQ(f.C().CopyListCount, 2);
    EXPECT_EQ(f.C().SkipCount, 1);
    EXPECT_EQ(FilesUnder(f.host.dest), std::vector<std::string>{"00000/existing"});
    EXPECT_EQ(f.job.Settings().DestFolderNumber, 3); // past the full 00000, then one per file
    // Only a real copy uses up a rename number.
    EXPECT_EQ(f.job.Settings().RenameNumber, 40);
    EXPECT_EQ(
        f.host.EventsStartingWith({"job", "phase"}),
        (std::vector<std::string>{"job listing", "phase start collecting", "phase end collecting",
                                  "phase start listing", "phase end listing"}));
    // Each new file is in hand in turn, but none gets a target or a folder.
    EXPECT_EQ(f.host.EventsStartingWith("file").size(), 2u);
    EXPECT_TRUE(f.host.EventsStartingWith("target").empty());
    EXPECT_TRUE(f.host.foldersMade.empty());
    EXPECT_NE(f.Ini().find("DestFolderNumber=3\r\n"), std::string::npos);
    // A copy job afterwards finds everything already registered.
    f.job.Settings().ImageCopy = true;
    // Registered means skipped, whether copied or not: after a list run the same job object copies
    // none of these images.
    f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(f.C().SkipCount, 3);
    EXPECT_EQ(f.C().CopyCount, 0);
}

TEST(CopyJobTest, ListModeEndsWithTheNumbersACopyEndsWith) {
    // Two source folders of two new images each, three files to a folder. A folder is counted
    // from disk when the job first enters it (files already there take room in both modes);
    // after that the job's own count rules, so list mode, which creates nothing, moves on
    // exactly as the copy does.
    struct Case {
        int alreadyThere; // files in 00000 before the job
        int32_t folder;   // DestFolderNumber at the end
        int32_t inFolder; // FolderFileCount at the end
        std::vector<std::string> copies;
    };
    // In the second row old0, 1.jpg and 2.jpg fill 00000, so 3.jpg and 4.jpg go to 00001, which
    // ends with 2. In the third row 00000 is full at the start, 1.jpg to 3.jpg fill 00001, and
    // 4.jpg is alone in 00002.
    const Case cases[] = {
        {0, 1, 1, {"00000/1.jpg", "00000/2.jpg", "00000/3.jpg", "00001/4.jpg"}},
        {1, 1, 2, {"00000/1.jpg", "00000/2.jpg", "00000/old0", "00001/3.jpg", "00001/4.jpg"}},
        {3,
         2,
         1,
         {"00000/old0", "00000/old1", "00000/old2", "00001/1.jpg", "00001/2.jpg", "00001/3.jpg",
          "00002/4.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alreadyThere);
        for (const bool listOnly : {true, false}) {
            SCOPED_TRACE(listOnly ? "list" : "copy");
            // A fresh fixture for each mode, as the list of the first run would turn the second
            // run's images into duplicates.
            JobFixture f;
            f.job.Settings().CopyFilesInFolder = 3;
            // Files keep their own names, which is why RenameNumber is still 0 in the INI below.
            f.job.Settings().FlagRenameNumber = false;
            for (int i = 0; i < c.alreadyThere; ++i)
                WriteFile(f.host.dest + "/00000/old" + std::to_string(i), "old");
            WriteFile(f.host.source + "/a/1.jpg", JpegBytes(300, 300, "1"));
            WriteFile(f.host.source + "/a/2.jpg", JpegBytes(300, 300, "2"));
            WriteFile(f.host.source + "/b/3.jpg", JpegBytes(300, 300, "3"));
            WriteFile(f.host.source + "/b/4.jpg", JpegBytes(300, 300, "4"));
            EXPECT_EQ(f.job.RunCopyJob(JobKind::ImageJob, listOnly).outcome, JobOutcome::Completed);
            EXPECT_EQ(f.C().CopyCount, 4);
            EXPECT_EQ(f.job.Settings().DestFolderNumber, c.folder);
            EXPECT_EQ(f.C().FolderFileCount, c.inFolder);
            EXPECT_NE(f.Ini().find("[Parameters]\r\nDestFolderNumber=" + std::to_string(c.folder) +
                                   "\r\nRenameNumber=0\r\n"),
                      std::string::npos);
            if (!listOnly) {
                EXPECT_EQ(FilesUnder(f.host.dest), c.copies);
            }
        }
    }
}

TEST(CopyJobTest, NumericNamesTooWideForAFileNameAreNarrowedToFit) {
    // 252 digits and ".JPG" would make a 256-byte name, which no file may have: the padding is
    // narrowed so that number and extension make a name of 255 bytes.
    JobFixture f;
    // For x.JPG 255 - 4 leaves 251 characters: 250 spaces and the 7. For y.jpeg 255 - 5 leaves
    // 250: 249 spaces and the 8.
    f.job.Settings().RenumberDigit = 252;
    f.job.Settings().RenameNumber = 7;
    WriteFile(f.host.source + "/a/x.JPG", JpegBytes(300, 300, "x"));
    WriteFile(f.host.source + "/a/y.jpeg", JpegBytes(300, 300, "y"));
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::Completed);
    EXPECT_EQ(FilesUnder(f.host.dest),
              (std::vector<std::string>{"00000/" + std::string(250, ' ') + "7.JPG",
                                        "00000/" + std::string(249, ' ') + "8.jpeg"}));
    EXPECT_EQ(f.C().CopyListCount, 2);
    // Left-aligned numbers are padded after the number instead.
    f.job.Settings().RenumberDigit = -252;
    // x and y are in the list by now, so only z.JPG is copied, with the next number: 9, 250 spaces
    // and .JPG are again 255 bytes.
    WriteFile(f.host.source + "/a/z.JPG", JpegBytes(300, 300, "z"));
    EXPECT_EQ(f.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_TRUE(testsupport::Exists(f.host.dest + "/00000/9" + std::string(250, ' ') + ".JPG"));
}

TEST(CopyJobTest, OtherFilesJobCopiesSearchedFilesFlatUnderTheirOwnNames) {
    JobFixture f;
    auto& s = f.job.Settings();
    s.ImageCopy = false;
    // This setting and the next are on, yet the copies lie flat under their own names: the
    // other-files job does not go by them, and RenameNumber is still 0 at the end.
    s.UnderMakedFolder = true;
    s.FlagRenameNumber = true;
    // Case does not matter (b.ZIP is found), and jp finds d.jpg, so an entry need not be the whole
    // extension.
    s.SearchExtensions = {"zip", "jp"};
    // a.zip and b.ZIP fill 00000, so d.jpg goes to 00001.
    s.CopyFilesInFolder = 2;
    WriteFile(f.host.source + "/x/a.zip", "zip one");
    WriteFile(f.host.source + "/x/b.ZIP", "zip two");
    WriteFile(f.host.source + "/x/c.txt", "text");
    WriteFile(f.host.source + "/x/d.jpg", JpegBytes(300, 300, "img"));
    WriteFile(f.host.source + "/y/a.zip", "zip one"); // same bytes: a duplicate
    WriteFile(f.host.source + "/y/noext", "zip one");
    // The same JPEG registered earlier by the image job has its pixel size in the list, so it
    // is no duplicate of the other-files job's entry with width and height 0.
    const copier::FileDigest d = copier::DigestFile(f.job.Crc(), f.host.source + "/x/d.jpg");
    // If width and height were left out of the comparison, d.jpg would count as a duplicate and
    // only two files would be copied.
    f.job.AddToCopyList({d.crc, d.size, 300, 300});
    const auto result = f.job.RunCopyJob(JobKind::OtherFilesJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::Completed);
    EXPECT_EQ(f.C().ScanCount, 4);
    EXPECT_EQ(f.C().CopyCount, 3);
    EXPECT_EQ(f.C().SkipCount, 1);
    EXPECT_EQ(f.C().NotCopiedCount, 0);
    EXPECT_EQ(FilesUnder(f.host.dest),
              (std::vector<std::string>{"00000/a.zip", "00000/b.ZIP", "00001/d.jpg"}));
    EXPECT_TRUE(f.job.FindInCopyList({d.crc, d.size, 0, 0}));
    EXPECT_EQ(s.RenameNumber, 0);
}

TEST(CopyJobTest, AbortStopsAfterTheFileJustRegisteredAndStillWritesAndOffers) {
    JobFixture f;
    for (int i = 0; i < 5; ++i)
        WriteFile(f.host.source + "/a/img" + std::to_string(i) + ".jpg",
                  JpegBytes(300, 300, std::to_string(i)));
    WriteFile(f.host.source + "/b/later.jpg", JpegBytes(300, 300, "later"));
    // The job calls this while it runs; a target event tells that the first copy has been taken
    // up. The abort takes effect after that file is registered, so the files on disk and the list
    // agree.
    f.host.onPump = [&] {
        if (!f.host.EventsStartingWith("target " + f.host.dest).empty())
            f.job.RequestAbort(); // the abort command, chosen while the first copy was shown
    };
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::Aborted);
    EXPECT_EQ(f.C().CopyCount, 1);
    EXPECT_EQ(f.C().CopyListCount, 1);
    EXPECT_EQ(FilesUnder(f.host.dest), std::vector<std::string>{"00000/00000000.jpg"});
    // The counters are published as they stood when the job stopped, the file copied in the
    // unfinished folder included, and the gauge stays on the folders handled (none of the two)
    // instead of jumping to the end; the settings were written; the save was offered.
    EXPECT_EQ(f.host.EventsStartingWith("counters"),
              (std::vector<std::string>{copiertest::CountersEvent(0, 5, 0, 0, 0, 0, 0),
                                        copiertest::CountersEvent(1, 5, 1, 0, 0, 0, 0)}));
    EXPECT_EQ(f.host.EventsStartingWith("progress"),
              (std::vector<std::string>{"progress 0 of 2", "progress 0 of 2"}));
    EXPECT_NE(f.Ini().find("RenameNumber=1\r\n"), std::string::npos);
    EXPECT_EQ(f.host.saveOffers, 1);
    EXPECT_EQ(f.host.EventsStartingWith("phase").back(), "phase end copying");

    // The next job starts with the flag clear.
    f.host.onPump = nullptr;
    // The first image is in the list, so this run copies the other four and later.jpg: 5. The hook
    // had to be cleared before, since the old target event would abort this run too.
    EXPECT_EQ(f.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_FALSE(f.job.AbortRequested());
    EXPECT_EQ(f.C().CopyCount, 5);
}

TEST(CopyJobTest, LoadingAListPublishesTheListCountOnceLoaded) {
    JobFixture f;
    WriteFile(f.dir / "l.FLS", "1,2,3,4\r\n5,6,7,8\r\n");
    EXPECT_EQ(f.job.LoadCopyList(f.dir / "l.FLS"), copier::CopyListFileStatus::Done);
    // The count is published after the list is idle again, in one counters event for the whole
    // file.
    EXPECT_EQ(f.host.events,
              (std::vector<std::string>{"list loading", "list idle",
                                        copiertest::CountersEvent(2, 0, 0, 0, 0, 0, 0)}));
    // A file that cannot be opened reports nothing.
    f.host.events.clear();
    EXPECT_EQ(f.job.LoadCopyList(f.dir / "none.FLS"), copier::CopyListFileStatus::CannotOpen);
    EXPECT_TRUE(f.host.events.empty());
    // The failed load leaves the two entries of the first one in the list.
    EXPECT_EQ(f.C().CopyListCount, 2);
}

TEST(CopyJobTest, AbortBeforeTheJobHasNoEffect) {
    JobFixture f;
    WriteFile(f.host.source + "/a/x.jpg", JpegBytes(300, 300));
    // A request made while no job runs is not kept for the next one.
    f.job.RequestAbort();
    EXPECT_EQ(f.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_EQ(f.C().CopyCount, 1);
}

TEST(CopyJobTest, RefusedJobsChangeNothing) {
    using copier::RefusalReason;
    struct Case {
        int filesInFolder;
        int digit;
        RefusalReason reason;
    };
    // 256 and -256 lie just outside the range of -255 to 255. The other value in each row is a
    // valid one, so only one reason can apply.
    const Case cases[] = {{0, 8, RefusalReason::FilesInFolderBelowOne},
                          {-3, 8, RefusalReason::FilesInFolderBelowOne},
                          {100, 256, RefusalReason::RenumberDigitOutOfRange},
                          {100, -256, RefusalReason::RenumberDigitOutOfRange}};
    for (const Case& c : cases) {
        JobFixture f;
        WriteFile(f.host.source + "/a/x.jpg", JpegBytes(300, 300));
        f.job.Settings().CopyFilesInFolder = c.filesInFolder;
        f.job.Settings().RenumberDigit = c.digit;
        const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
        EXPECT_EQ(result.outcome, JobOutcome::Refused);
        EXPECT_EQ(result.refusal, c.reason);
        // The refusal comes before the first report and before the INI is written.
        EXPECT_TRUE(f.host.events.empty());
        EXPECT_FALSE(testsupport::Exists(f.dir / "mirvane.INI"));
        EXPECT_FALSE(f.job.Running());
    }
    // Wide names are fine where no renaming happens.
    JobFixture f;
    f.job.Settings().RenumberDigit = 100000;
    EXPECT_EQ(f.job.RunCopyJob(JobKind::ImageJob, true).outcome, JobOutcome::Completed);
}

TEST(CopyJobTest, NoSecondJobStartsInsideTheFirst) {
    JobFixture f;
    WriteFile(f.host.source + "/a/x.jpg", JpegBytes(300, 300));
    // Starts with a value the test does not accept, so a hook that never ran would fail it.
    JobOutcome inner = JobOutcome::Completed;
    bool sawRunning = false;
    // Runs inside the outer job. Clearing the hook comes last and limits the attempt to one.
    f.host.onPump = [&] {
        sawRunning = f.job.Running();
        inner = f.job.RunCopyJob(JobKind::ImageJob, false).outcome;
        f.host.onPump = nullptr;
    };
    EXPECT_EQ(f.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(inner, JobOutcome::AlreadyRunning);
    EXPECT_FALSE(f.job.Running());
}

TEST(CopyJobTest, EmptySourceStillWritesSettingsAndOffersTheSave) {
    JobFixture f;
    // Lies in the source itself, not in a folder below it, so nothing is collected.
    WriteFile(f.host.source + "/direct.jpg", JpegBytes(300, 300));
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::Completed);
    EXPECT_EQ(f.C().ScanCount, 0);
    EXPECT_EQ(f.host.saveOffers, 1);
    EXPECT_NE(f.Ini().find("CopyToDir="), std::string::npos);
}

// --- Faults: nothing may be lost -------------------------------------------------------------

TEST(CopyJobFaultTest, FullDiskCopiesWhatFitsRegistersOnlyThatAndALaterRunCatchesUp) {
    JobFixture f;
    MakeFolders(f.dir / "small");
    // Declared after the fixture, so it is destroyed before the temporary folder it is mounted in.
    copiertest::ScratchMount mount;
    if (!mount.Mount(f.dir / "small", 256))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    f.host.dest = f.dir / "small";
    // The names set the order: the large file comes in the middle, so the third one shows that the
    // job goes on after a copy did not fit.
    WriteFile(f.host.source + "/a/1-small.jpg", JpegBytes(300, 300, std::string(10000, 's')));
    WriteFile(f.host.source + "/a/2-large.jpg", JpegBytes(300, 300, std::string(1 << 20, 'L')));
    WriteFile(f.host.source + "/a/3-small.jpg", JpegBytes(300, 300, std::string(10000, 't')));
    f.host.saveAnswer = f.dir / "list.FLS";
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::CopiesFailed);
    EXPECT_EQ(result.failures.Count(), 1);
    ASSERT_EQ(result.failures.Named().size(), 1u);
    EXPECT_EQ(result.failures.Named()[0].path, f.host.source + "/a/2-large.jpg");
    EXPECT_EQ(result.failures.Named()[0].step, copier::FailureStep::Copy);
    EXPECT_TRUE(f.host.failuresReported);
    EXPECT_EQ(f.C().CopyCount, 2);
    EXPECT_EQ(f.C().CopyListCount, 2);
    // Number 1 was spent on the failed copy and is not used again.
    EXPECT_EQ(FilesUnder(f.host.dest),
              (std::vector<std::string>{"00000/00000000.jpg", "00000/00000002.jpg"}));
    // A partial copy left behind would be a third name here and would hold on to room on the full
    // disk.
    EXPECT_EQ(copiertest::NamesIn(f.host.dest + "/00000").size(), 2u) << "partial file left";
    EXPECT_EQ(result.saveStatus, copier::CopyListFileStatus::Done);

    ASSERT_TRUE(mount.Resize(8192));
    const auto later = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(later.outcome, JobOutcome::Completed);
    EXPECT_EQ(f.C().CopyCount, 1);
    // The small ones are in the list; the large one is not, because its copy failed, so it is
    // taken up again under number 3.
    EXPECT_EQ(f.C().SkipCount, 2);
    EXPECT_EQ(ReadFile(f.host.dest + "/00000/00000003.jpg"),
              JpegBytes(300, 300, std::string(1 << 20, 'L')));
}

TEST(CopyJobFaultTest, ReadOnlyDestinationFinishesWithAReportAndAnIntactList) {
    JobFixture f;
    MakeFolders(f.dir / "ro");
    copiertest::ScratchMount mount;
    if (!mount.Mount(f.dir / "ro", 1024) || !mount.MakeReadOnly())
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root)";
    f.host.dest = f.dir / "ro";
    // An entry from before the job, to show that the saved list holds it and nothing else.
    f.job.AddToCopyList({1, 2, 3, 4});
    for (int i = 0; i < 12; ++i)
        WriteFile(f.host.source + "/a/" + std::to_string(i) + ".jpg",
                  JpegBytes(300, 300, std::to_string(i)));
    f.host.saveAnswer = f.dir / "list.FLS";
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::CopiesFailed);
    EXPECT_EQ(result.failures.Count(), 12);
    // All 12 failures are counted, but no more than kNamedLimit are kept with path and step.
    EXPECT_EQ(result.failures.Named().size(), copier::CopyFailureList::kNamedLimit);
    EXPECT_EQ(f.C().CopyCount, 0);
    EXPECT_EQ(f.C().CopyListCount, 1);
    EXPECT_EQ(ReadFile(f.dir / "list.FLS"), "1,2,3,4\r\n");
    EXPECT_TRUE(copiertest::NamesIn(f.host.dest).empty());
}

TEST(CopyJobFaultTest, UnreadableSourceFileIsReportedAndLeftForLater) {
    TempFolder dir;
    // As root every file is readable, so the job runs in a child process without privileges.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    WriteFile(dir / "src/a/locked.zip", "secret");
    WriteFile(dir / "src/a/open.zip", "open");
    WriteFile(dir / "src/a/locked.jpg", JpegBytes(300, 300, "locked"));
    WriteFile(dir / "src/a/open.jpg", JpegBytes(300, 300, "open"));
    MakeFolders(dir / "dst");
    // Must come before the two chmod calls below, which it would undo. The capital X lets others
    // enter folders without making plain files executable.
    ASSERT_EQ(std::system(("chmod -R a+rwX '" + dir.Path() + "'").c_str()), 0);
    ASSERT_EQ(chmod((dir / "src/a/locked.zip").c_str(), 0), 0);
    ASSERT_EQ(chmod((dir / "src/a/locked.jpg").c_str(), 0), 0);
    // Leaves through _exit, so it does not return and no destructor runs: the child must not
    // delete the temporary folder that the parent still uses.
    const auto run = [&] {
        // The group goes first: once the user is changed the process has no right to change its
        // group. Status 3 tells a failure here from a failed check, which gives 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        copiertest::RecordingHost host;
        host.source = dir / "src";
        host.dest = dir / "dst";
        shared::TProfile profile;
        profile.SetFileName(dir / "m.INI");
        CopyJob job(host, profile);
        job.Settings().ImageCopy = false;
        job.Settings().SearchExtensions = {"zip"};
        const auto result = job.RunCopyJob(JobKind::OtherFilesJob, false);
        // The locked file fails while its digest is read, before there is a copy, so it gets
        // neither a copy nor a list entry, and open.zip is copied as usual.
        const bool ok = result.outcome == JobOutcome::CopiesFailed &&
                        result.failures.Count() == 1 &&
                        result.failures.Named()[0].path == dir / "src/a/locked.zip" &&
                        result.failures.Named()[0].step == copier::FailureStep::Digest &&
                        job.Counters().CopyCount == 1 && job.Counters().CopyListCount == 1 &&
                        FilesUnder(dir / "dst") == std::vector<std::string>{"00000/open.zip"};
        // The image job: an unreadable file is reported, not counted as non-image data.
        job.Settings().ImageCopy = true;
        // Keeps the zip files, the locked one included, out of the image job.
        job.Settings().NoCollectionExtensions = {"zip"};
        const auto images = job.RunCopyJob(JobKind::ImageJob, false);
        const bool imagesOk = images.outcome == JobOutcome::CopiesFailed &&
                              images.failures.Count() == 1 &&
                              images.failures.Named()[0].path == dir / "src/a/locked.jpg" &&
                              job.Counters().NotCopiedCount == 0 && job.Counters().CopyCount == 1;
        _exit(ok && imagesOk ? 0 : 1);
    };
    // Runs in a child process, so giving up root does not touch the other tests. The empty pattern
    // accepts any output.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(CopyJobFaultTest, UnreadableSourceFoldersAreReportedWithTheFailures) {
    TempFolder dir;
    // As root every folder is readable, so the job runs in a child process without privileges.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    WriteFile(dir / "src/a/open.jpg", JpegBytes(300, 300, "open"));
    WriteFile(dir / "src/locked/inside.jpg", JpegBytes(300, 300, "inside"));
    WriteFile(dir / "src/listless/inside.jpg", JpegBytes(300, 300, "listless"));
    MakeFolders(dir / "dst");
    ASSERT_EQ(std::system(("chmod -R a+rwX '" + dir.Path() + "'").c_str()), 0);
    ASSERT_EQ(chmod((dir / "src/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod((dir / "src/listless").c_str(), 0311), 0); // can enter, cannot list
    const auto run = [&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        copiertest::RecordingHost host;
        host.source = dir / "src";
        host.dest = dir / "dst";
        shared::TProfile profile;
        profile.SetFileName(dir / "m.INI");
        CopyJob job(host, profile);
        const auto result = job.RunCopyJob(JobKind::ImageJob, false);
        const auto named = result.failures.Named();
        // One report for each folder, in the order of their names. The files inside cannot be
        // listed, so they add no failures of their own.
        const bool ok = result.outcome == JobOutcome::CopiesFailed && named.size() == 2 &&
                        named[0].path == dir / "src/listless" &&
                        named[0].step == copier::FailureStep::ReadFolder &&
                        named[0].reason == std::strerror(EACCES) &&
                        named[1].path == dir / "src/locked" &&
                        named[1].step == copier::FailureStep::ReadFolder && host.failuresReported &&
                        job.Counters().CopyCount == 1 &&
                        FilesUnder(dir / "dst") == std::vector<std::string>{"00000/00000000.jpg"};
        // A source folder that cannot be read at all is a failure too, not an empty tree.
        host.source = dir / "src/locked";
        // The failures belong to one run: the two from before are not in this result.
        const auto locked = job.RunCopyJob(JobKind::ImageJob, false);
        const bool lockedOk = locked.outcome == JobOutcome::CopiesFailed &&
                              locked.failures.Count() == 1 &&
                              locked.failures.Named()[0].path == dir / "src/locked";
        _exit(ok && lockedOk ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(CopyJobFaultTest, SourceFoldersPastThePathLengthLimitAreReported) {
    JobFixture f;
    WriteFile(f.host.source + "/a/open.jpg", JpegBytes(300, 300, "open"));
    MakeFolders(f.host.source + "/deep");
    // 24 * 201 = 4824 bytes of names and slashes, so the limit is passed however short the
    // temporary path is.
    const std::string name(200, 'd');
    copiertest::DeepFolderChain chain(f.host.source + "/deep", name, 24); // past 4096 bytes
    ASSERT_TRUE(chain.Made());
    const auto result = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::CopiesFailed);
    // One report for the whole chain: the walk stops at the first folder it cannot read.
    ASSERT_EQ(result.failures.Count(), 1);
    const copier::CopyFailure& failure = result.failures.Named()[0];
    EXPECT_EQ(failure.step, copier::FailureStep::ReadFolder);
    EXPECT_EQ(failure.reason, std::strerror(ENAMETOOLONG));
    // The limit of 4096 includes the closing zero byte, so a path of 4096 characters is already
    // too long.
    EXPECT_GE(failure.path.size(), 4096u);
    EXPECT_EQ(failure.path.rfind(f.host.source + "/deep/" + name + "/", 0), 0u);
    EXPECT_EQ(f.C().CopyCount, 1);
}

TEST(CopyJobFaultTest, SourceFoldersRemovedMidJobEndInAFinishedJobWithAReport) {
    JobFixture f;
    auto& s = f.job.Settings();
    s.ImageCopy = false;
    s.SearchExtensions = {"dat"};
    for (const char* name : {"a/1.dat", "a/2.dat", "a/3.dat", "b/4.dat", "c/5.dat"})
        WriteFile(f.host.source + "/" + name, name);
    // The check that b still exists makes the removal happen once. The job has collected the
    // folders and listed a by then, so it comes to names that are gone.
    f.host.onPump = [&] {
        // Once the first file has been copied, folders a (its remaining files) and b go away.
        if (!f.host.EventsStartingWith("target " + f.host.dest).empty() &&
            testsupport::Exists(f.host.source + "/b")) {
            std::filesystem::remove_all(f.host.source + "/a");
            std::filesystem::remove_all(f.host.source + "/b");
        }
    };
    const auto result = f.job.RunCopyJob(JobKind::OtherFilesJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::CopiesFailed);
    // 2.dat and 3.dat vanished after listing, folder b before it was taken up.
    ASSERT_EQ(result.failures.Count(), 3);
    // The failures stand in the order they happened: the two files of a, then b.
    EXPECT_EQ(result.failures.Named()[2].path, f.host.source + "/b");
    EXPECT_EQ(result.failures.Named()[2].step, copier::FailureStep::ReadFolder);
    EXPECT_EQ(f.C().CopyCount, 2); // 1.dat and 5.dat
    EXPECT_EQ(f.C().CopyListCount, 2);
    EXPECT_EQ(FilesUnder(f.host.dest), (std::vector<std::string>{"00000/1.dat", "00000/5.dat"}));
    EXPECT_EQ(f.host.saveOffers, 1);
}

TEST(CopyJobFaultTest, ACopyFailingPartWayIsNotRegisteredAndIsCopiedNextTime) {
    JobFixture f;
    WriteFile(f.host.source + "/a/x.jpg", JpegBytes(300, 300, std::string(300000, 'x')));
    // The hook gets the bytes copied so far and returns an error number, 0 for none. At 0 bytes it
    // lets the copy begin, so the fault comes with part of the file written.
    copier::SetFileCopyFaultHook(
        [](const std::string&, long long copied) { return copied > 0 ? EIO : 0; });
    const auto failed = f.job.RunCopyJob(JobKind::ImageJob, false);
    // The hook is not tied to this job object; left in place it would make the run below fail as
    // well.
    copier::SetFileCopyFaultHook(nullptr);
    EXPECT_EQ(failed.outcome, JobOutcome::CopiesFailed);
    EXPECT_EQ(f.C().CopyListCount, 0);
    // A failed copy takes no room in the folder count.
    EXPECT_EQ(f.C().FolderFileCount, 0);
    EXPECT_TRUE(FilesUnder(f.host.dest).empty());
    const auto again = f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(again.outcome, JobOutcome::Completed);
    // Number 0 went to the failed copy, so the second try gets 1.
    EXPECT_EQ(FilesUnder(f.host.dest), std::vector<std::string>{"00000/00000001.jpg"});
}

} // namespace
