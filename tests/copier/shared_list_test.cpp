// Several holders of one INI and one copy list: a window that loaded the list and sits idle while
// a command line copies into the same archive and saves the list, then copies and saves itself.
#include <gtest/gtest.h>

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
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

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

} // namespace
