// The image job with VerifyCopies and SkipHiddenFolders, through the real job. A copy that a
// test seam changes after it was written and flushed (as a disk that corrupts what it stores
// would) is reported, removed, left out of the list and the journal, and copied by the next job;
// a hidden folder of the source is walked only without SkipHiddenFolders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "copier/core/copy_job.h"
#include "copier/core/copy_verify.h"
#include "copier/core/file_copy.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopyJob;
using copier::FailureStep;
using copier::JobKind;
using copier::JobOutcome;
using copiertest::FilesUnder;
using copiertest::JpegBytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Sets the read-back seam for one test and clears it at the end.
struct ReadBackSeam {
    explicit ReadBackSeam(copier::CopyReadBackHook hook) {
        copier::SetCopyReadBackHook(std::move(hook));
    }
    ~ReadBackSeam() { copier::SetCopyReadBackHook(nullptr); }
};

// Flips the last byte of the file at `path`, in place.
void FlipLastByte(const std::string& path) {
    std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
    FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, static_cast<long>(bytes.size() - 1), SEEK_SET), 0);
    ASSERT_EQ(std::fputc(static_cast<unsigned char>(bytes.back()), file),
              static_cast<unsigned char>(bytes.back()));
    ASSERT_EQ(std::fclose(file), 0);
}

struct CopyRun {
    TempFolder dir;
    copiertest::RecordingHost host;
    shared::TProfile profile;
    CopyJob job{host, profile};

    CopyRun() {
        host.source = dir / "src";
        host.dest = dir / "dst";
        testsupport::MakeFolders(host.dest);
        profile.SetFileName(dir / "mirvane.INI");
        job.LoadSettings();
        job.Settings().CopyImageSize = 10;
    }
};

} // namespace

TEST(VerifyCopies, ACopyChangedAfterItWasWrittenIsReportedNotRegisteredAndCopiedNextTime) {
    // A small file is copied from the bytes read once, a large one streamed: both are read back.
    const struct {
        const char* name;
        std::size_t salt;
    } kinds[] = {{"read whole", 10}, {"streamed", copier::kWholeReadLimit + 1000}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        CopyRun run;
        WriteFile(run.host.source + "/a/one.jpg", JpegBytes(300, 300, std::string(kind.salt, '1')));
        WriteFile(run.host.source + "/a/two.jpg", JpegBytes(300, 300, std::string(kind.salt, '2')));
        run.job.Settings().VerifyCopies = true;
        int readBacks = 0;
        std::string corrupted;
        {
            ReadBackSeam seam([&](const std::string& copyPath) {
                if (++readBacks == 2) {
                    corrupted = copyPath;
                    FlipLastByte(copyPath);
                }
            });
            EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome,
                      JobOutcome::CopiesFailed);
        }
        EXPECT_EQ(readBacks, 2);
        ASSERT_TRUE(run.host.failuresReported);
        ASSERT_EQ(run.host.reported.Count(), 1);
        const copier::CopyFailure& failure = run.host.reported.Named().front();
        EXPECT_EQ(failure.step, FailureStep::Verify);
        EXPECT_EQ(failure.path, run.host.source + "/a/two.jpg");
        // The corrupt copy is gone; the good one is counted, verified and registered.
        EXPECT_FALSE(testsupport::Exists(corrupted));
        EXPECT_EQ(FilesUnder(run.host.dest), (std::vector<std::string>{"00000/00000000.jpg"}));
        EXPECT_EQ(run.job.Counters().CopyCount, 1);
        EXPECT_EQ(run.job.Counters().VerifiedCount, 1);
        EXPECT_EQ(run.job.Counters().CopyListCount, 1);

        // The journal (no list was saved) brings back the verified copy alone.
        {
            copiertest::RecordingHost otherHost;
            shared::TProfile otherProfile;
            otherProfile.SetFileName(run.dir / "mirvane.INI");
            CopyJob other(otherHost, otherProfile);
            other.LoadSettings();
            EXPECT_EQ(other.RecoveredCount(), 1);
        }

        // The next job copies the file whose copy failed, verified this time.
        run.host.failuresReported = false;
        EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        EXPECT_FALSE(run.host.failuresReported);
        EXPECT_EQ(run.job.Counters().CopyCount, 1);
        EXPECT_EQ(run.job.Counters().SkipCount, 1);
        EXPECT_EQ(run.job.Counters().VerifiedCount, 1);
        EXPECT_EQ(run.job.Counters().CopyListCount, 2);
        const std::vector<std::string> copies = FilesUnder(run.host.dest);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(ReadFile(run.host.dest + "/" + copies[1]),
                  ReadFile(run.host.source + "/a/two.jpg"));
    }
}

TEST(VerifyCopies, OffNothingIsReadBackAndNothingCountedAsVerified) {
    CopyRun run;
    WriteFile(run.host.source + "/a/one.jpg", JpegBytes(300, 300, "1"));
    int readBacks = 0;
    ReadBackSeam seam([&](const std::string&) { ++readBacks; });
    EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_EQ(readBacks, 0);
    EXPECT_EQ(run.job.Counters().CopyCount, 1);
    EXPECT_EQ(run.job.Counters().VerifiedCount, 0);
}

TEST(VerifyCopies, AListOnlyJobMakesNoCopiesToReadBack) {
    CopyRun run;
    WriteFile(run.host.source + "/a/one.jpg", JpegBytes(300, 300, "1"));
    run.job.Settings().VerifyCopies = true;
    int readBacks = 0;
    ReadBackSeam seam([&](const std::string&) { ++readBacks; });
    EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, true).outcome, JobOutcome::Completed);
    EXPECT_EQ(readBacks, 0);
    EXPECT_EQ(run.job.Counters().CopyCount, 1);
    EXPECT_EQ(run.job.Counters().CopyListCount, 1);
}

TEST(SkipHiddenFolders, HiddenFoldersAreWalkedOnlyWithoutIt) {
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "walked");
        CopyRun run;
        WriteFile(run.host.source + "/DCIM/one.jpg", JpegBytes(300, 300, "1"));
        WriteFile(run.host.source + "/DCIM/.thumbnails/thumb.jpg", JpegBytes(300, 300, "2"));
        WriteFile(run.host.source + "/.trash/gone.jpg", JpegBytes(300, 300, "3"));
        WriteFile(run.host.source + "/.trash/inner/deep.jpg", JpegBytes(300, 300, "4"));
        run.job.Settings().SkipHiddenFolders = skip;
        EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        const std::vector<std::string> folders = run.host.EventsStartingWith("folder ");
        EXPECT_EQ(run.job.Counters().ScanCount, skip ? 1 : 4);
        EXPECT_EQ(run.job.Counters().CopyCount, skip ? 1 : 4);
        EXPECT_EQ(folders.size(), skip ? 1u : 4u);
        const auto hidden = std::count_if(folders.begin(), folders.end(), [](const std::string& f) {
            return f.find("/.") != std::string::npos;
        });
        EXPECT_EQ(hidden, skip ? 0 : 3);
    }
}

TEST(SkipHiddenFolders, AHiddenSourceFolderItselfIsStillWalked) {
    CopyRun run;
    run.host.source = run.dir / ".card";
    WriteFile(run.host.source + "/DCIM/one.jpg", JpegBytes(300, 300, "1"));
    run.job.Settings().SkipHiddenFolders = true;
    EXPECT_EQ(run.job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
    EXPECT_EQ(run.job.Counters().CopyCount, 1);
}
