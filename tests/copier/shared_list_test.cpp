// Several holders of one INI and one copy list: a window that loaded the list and sits idle while
// a command line copies into the same archive and saves the list, then copies and saves itself.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "archive_check.h"
#include "copier/core/copy_job.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopyJob;
using copier::JobKind;
using copiertest::ArchiveMismatch;
using copiertest::FilesUnder;
using copiertest::JpegBytes;
using testsupport::Exists;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// A job on `list` (loaded, then saved to) with its own source and destination, on one INI.
struct ListJob {
    copiertest::RecordingHost host;
    shared::TProfile profile;
    CopyJob job{host, profile};
    ListJob(const TempFolder& dir, const std::string& list) {
        profile.SetFileName(dir / "m.INI");
        host.source = dir / "src";
        host.dest = dir / ("dst-" + list);
        host.saveAnswer = dir / list;
        MakeFolders(host.dest);
        job.LoadSettings();
        job.LoadCopyList(dir / list);
    }
};

struct Holder {
    copiertest::RecordingHost host;
    shared::TProfile profile;
    CopyJob job{host, profile};
    Holder(const TempFolder& dir, const std::string& source) {
        profile.SetFileName(dir / "m.INI");
        host.source = dir / source;
        host.dest = dir / "dst";
        host.saveAnswer = dir / "L.FLS";
        job.LoadSettings();
        job.LoadCopyList(dir / "L.FLS");
    }
};

TEST(SharedListTest, AListHeldInAWindowNeverWritesOverANewerOneNorCopiesItsFilesAgain) {
    TempFolder dir;
    MakeFolders(dir / "dst");
    WriteFile(dir / "m.INI", "[Parameters]\r\nCopyFilesInFolder=4\r\n");
    WriteFile(dir / "L.FLS", "");
    for (int i = 0; i < 6; ++i) {
        const std::string bytes = JpegBytes(300, 300, "first" + std::to_string(i));
        WriteFile(dir / ("src1/x/a" + std::to_string(i) + ".jpg"), bytes);
        if (i < 3) // the window's source holds half of them again
            WriteFile(dir / ("src2/y/again" + std::to_string(i) + ".jpg"), bytes);
    }
    for (int i = 0; i < 4; ++i)
        WriteFile(dir / ("src2/y/b" + std::to_string(i) + ".jpg"),
                  JpegBytes(300, 300, "second" + std::to_string(i)));

    Holder window(dir, "src2"); // loads L and waits
    {
        Holder commandLine(dir, "src1");
        commandLine.job.RunCopyJob(JobKind::ImageJob, false);
        ASSERT_EQ(ArchiveMismatch(dir / "L.FLS", dir / "dst"), "");
    }
    const auto result = window.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.saveStatus, copier::CopyListFileStatus::Done);
    EXPECT_EQ(window.job.Counters().SkipCount, 3);
    EXPECT_EQ(window.job.Counters().CopyCount, 4);
    EXPECT_EQ(ArchiveMismatch(dir / "L.FLS", dir / "dst"), "");
    EXPECT_EQ(FilesUnder(dir / "dst").size(), 10u);

    // The command line saves again while the window holds the list; the window's own save (the
    // menu's) keeps what that one added.
    WriteFile(dir / "src3/z/c.jpg", JpegBytes(300, 300, "third"));
    {
        Holder commandLine(dir, "src3");
        commandLine.job.RunCopyJob(JobKind::ImageJob, false);
    }
    ASSERT_EQ(window.job.SaveCopyList(dir / "L.FLS"), copier::CopyListFileStatus::Done);
    EXPECT_EQ(ArchiveMismatch(dir / "L.FLS", dir / "dst"), "");
    EXPECT_EQ(FilesUnder(dir / "dst").size(), 11u);
    EXPECT_NE(ReadFile(dir / "m.INI").find("RenameNumber=11\r\n"), std::string::npos)
        << ReadFile(dir / "m.INI") << testing::PrintToString(FilesUnder(dir / "dst"));
}

// One INI, two lists: a job on A is killed; a job on B must not take A's journal (B would name
// copies it does not have, and A would copy them again), and the next job on A goes on from it.
TEST(SharedListTest, AKilledJobsJournalGoesOnlyIntoAJobOnItsOwnList) {
    TempFolder dir;
    WriteFile(dir / "m.INI", "[Parameters]\r\nCopyFilesInFolder=10\r\n");
    WriteFile(dir / "A.FLS", "");
    WriteFile(dir / "B.FLS", "");
    for (int i = 0; i < 40; ++i)
        WriteFile(dir / ("src/d" + std::to_string(i % 2) + "/" + std::to_string(i) + ".jpg"),
                  JpegBytes(300, 300, "image " + std::to_string(i)));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct KillingHost : copiertest::RecordingHost {
            int started = 0;
            void FileStarted(const std::string&) override {
                if (++started == 16)
                    raise(SIGKILL);
            }
        };
        ListJob a(dir, "A.FLS");
        KillingHost host;
        host.source = a.host.source;
        host.dest = a.host.dest;
        CopyJob killed(host, a.profile);
        killed.LoadSettings();
        killed.LoadCopyList(dir / "A.FLS");
        killed.RunCopyJob(JobKind::ImageJob, false);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(FilesUnder(dir / "dst-A.FLS").size(), 15u);
    ASSERT_TRUE(Exists(dir / "A.FLS.journal"));

    {
        ListJob b(dir, "B.FLS");
        EXPECT_EQ(b.job.Counters().CopyListCount, 0); // nothing of A's at the start
        b.job.RunCopyJob(JobKind::ImageJob, false);
        EXPECT_EQ(b.job.Counters().CopyCount, 40);
    }
    EXPECT_EQ(ArchiveMismatch(dir / "B.FLS", dir / "dst-B.FLS"), "");
    EXPECT_TRUE(Exists(dir / "A.FLS.journal")); // kept for its own list

    {
        ListJob a(dir, "A.FLS");
        a.job.RunCopyJob(JobKind::ImageJob, false);
        EXPECT_EQ(a.job.Counters().CopyCount, 25);
    }
    EXPECT_EQ(ArchiveMismatch(dir / "A.FLS", dir / "dst-A.FLS"), "");
    EXPECT_FALSE(Exists(dir / "A.FLS.journal"));
}

} // namespace
