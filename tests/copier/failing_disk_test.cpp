// Sources on a failing disk or swapped for special files while a job runs: a read error is a
// failure (counted, named, not registered, tried again by the next job), never "not an image";
// a FIFO in a listed file's place never stops the job.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "archive_check.h"
#include "copier/core/copy_job.h"
#include "copier/core/file_check.h"
#include "recording_host.h"
#include "shared/file_system.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CheckVerdict;
using copier::CopyJob;
using copier::JobKind;
using copiertest::ArchiveMismatch;
using copiertest::FilesUnder;
using copiertest::JpegBytes;
using testsupport::MakeFolders;
using testsupport::TempFolder;
using testsupport::WriteFile;

std::string PathOf(int fd) {
    char target[PATH_MAX];
    const ssize_t n =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Reads of files whose path ends in `suffix` fail with EIO from byte `from` on (0: the start;
// -1: only the last 64 KiB, the end).
struct FailingDisk {
    FailingDisk(std::string suffix, int64_t from) {
        shared::fs::SetReadFaultHook([suffix, from](int fd, int64_t offset) {
            const std::string path = PathOf(fd);
            if (path.size() < suffix.size() ||
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
                return 0;
            struct stat st {};
            ::fstat(fd, &st);
            const int64_t failFrom = from >= 0 ? from : st.st_size - 64 * 1024;
            return offset >= failFrom ? EIO : 0;
        });
    }
    ~FailingDisk() { shared::fs::SetReadFaultHook(nullptr); }
};

TEST(FailingDiskTest, AReadErrorAtAFilesStartOrEndIsNoNonImage) {
    TempFolder dir;
    const std::string small = JpegBytes(300, 300, "small");
    const std::string large(600 * 1024, 'x'); // read from the disk by the probe, no image
    WriteFile(dir / "small.jpg", small);
    WriteFile(dir / "large.jpg", large);
    const copier::CopySettings settings;
    const copier::ChCRC32 crc;
    struct Case {
        const char* name;
        int64_t from;
    };
    for (const Case c : {Case{"small.jpg", 0}, Case{"large.jpg", 0}, Case{"large.jpg", -1}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.from));
        FailingDisk disk(c.name, c.from);
        const copier::FileCheck check =
            copier::CheckFile(dir / c.name, JobKind::ImageJob, settings, crc);
        EXPECT_EQ(check.verdict, CheckVerdict::Unreadable);
        EXPECT_EQ(check.error, EIO);
    }
    // Without the fault, the same files are what they are.
    EXPECT_EQ(copier::CheckFile(dir / "small.jpg", JobKind::ImageJob, settings, crc).verdict,
              CheckVerdict::Digested);
    EXPECT_EQ(copier::CheckFile(dir / "large.jpg", JobKind::ImageJob, settings, crc).verdict,
              CheckVerdict::NotImage);
}

TEST(FailingDiskTest, AFileThatCannotBeReadIsReportedNotRegisteredAndCopiedNextTime) {
    TempFolder dir;
    MakeFolders(dir / "dst");
    for (int i = 0; i < 4; ++i)
        WriteFile(dir / ("src/a/" + std::to_string(i) + ".jpg"),
                  JpegBytes(300, 300, std::to_string(i)));
    copiertest::RecordingHost host;
    host.source = dir / "src";
    host.dest = dir / "dst";
    host.saveAnswer = dir / "list.FLS";
    shared::TProfile profile;
    profile.SetFileName(dir / "m.INI");
    {
        CopyJob job(host, profile);
        job.LoadSettings();
        FailingDisk disk("/2.jpg", 0);
        const auto result = job.RunCopyJob(JobKind::ImageJob, false);
        EXPECT_EQ(result.outcome, copier::JobOutcome::CopiesFailed);
        ASSERT_EQ(result.failures.Count(), 1);
        EXPECT_EQ(result.failures.Named().front().path, dir / "src/a/2.jpg");
        EXPECT_EQ(job.Counters().NotCopiedCount, 0);
        EXPECT_EQ(job.Counters().CopyCount, 3);
    }
    EXPECT_EQ(ArchiveMismatch(dir / "list.FLS", dir / "dst"), "");
    CopyJob rerun(host, profile);
    rerun.LoadSettings();
    rerun.LoadCopyList(dir / "list.FLS");
    EXPECT_EQ(rerun.RunCopyJob(JobKind::ImageJob, false).outcome, copier::JobOutcome::Completed);
    EXPECT_EQ(rerun.Counters().CopyCount, 1);
    EXPECT_EQ(ArchiveMismatch(dir / "list.FLS", dir / "dst"), "");
}

// A FIFO put where a listed file was, after the folder was listed: no open() waits for a
// writer that never comes (the job would hang, and Ctrl+C with it); the file is reported.
TEST(FailingDiskTest, AFifoInAListedFilesPlaceNeverStopsTheJob) {
    TempFolder dir;
    MakeFolders(dir / "dst");
    const std::string names[2] = {dir / "src/a/1.dat", dir / "src/a/2.dat"};
    WriteFile(names[0], std::string(300 * 1024, 'a')); // streamed, not read whole
    WriteFile(names[1], std::string(300 * 1024, 'b'));
    copiertest::RecordingHost host;
    host.source = dir / "src";
    host.dest = dir / "dst";
    // As the first file is placed, the other one becomes a FIFO (whether or not the read-ahead
    // has digested it yet).
    std::string swapped;
    host.onPump = [&] {
        const std::vector<std::string> started = host.EventsStartingWith({"file "});
        if (started.empty() || !swapped.empty())
            return;
        swapped = started.front() == "file " + names[0] ? names[1] : names[0];
        ::unlink(swapped.c_str());
        ::mkfifo(swapped.c_str(), 0644);
    };
    WriteFile(dir / "m.INI", "[Parameters]\r\nImageCopy=0\r\nSearchExtension0=dat\r\n");
    shared::TProfile profile;
    profile.SetFileName(dir / "m.INI");
    CopyJob job(host, profile);
    job.LoadSettings();
    const auto result = job.RunCopyJob(JobKind::OtherFilesJob, false);
    ASSERT_FALSE(swapped.empty());
    EXPECT_EQ(result.outcome, copier::JobOutcome::CopiesFailed);
    ASSERT_EQ(result.failures.Count(), 1);
    EXPECT_EQ(result.failures.Named().front().path, swapped);
    EXPECT_EQ(job.Counters().CopyCount, 1);
    EXPECT_EQ(FilesUnder(dir / "dst").size(), 1u);
}

} // namespace
