// The copy journal and the job locks on a real file system: what a killed job leaves is taken
// into the next job's list and INI, and a second job on the same files is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "archive_check.h"
#include "copier/core/copy_job.h"
#include "copier/core/copy_journal.h"
#include "copier/core/crc32.h"
#include "copier/core/destination_sync.h"
#include "copier/core/job_lock.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopyJob;
using copier::CopyListEntry;
using copier::JobKind;
using copier::JobOutcome;
using copiertest::ArchiveMismatch;
using copiertest::FilesUnder;
using copiertest::JpegBytes;
using testsupport::Exists;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(CopyJournalTest, SyncedLinesAreTakenAndLaterOnesOnlyWithTheirCopy) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    const std::string present = dir / "00000/a\nb%.jpg"; // a name the line format must escape
    WriteFile(present, "copied bytes");
    uint32_t presentCrc = 0;
    ASSERT_TRUE(crc.FileCrc(present, presentCrc));
    const CopyListEntry onDisk{presentCrc, 12, 300, 200};
    const CopyListEntry synced{1, 2, 3, 4};
    const CopyListEntry missing{5, 6, 7, 8};
    const CopyListEntry wrongBytes{presentCrc + 1, 12, 1, 1};
    const CopyListEntry listed{4294967295u, 4294967295u, -1, 0}; // list mode: no copy

    const std::string text = copier::FormatJournalLine(synced, 0, 1, dir / "gone-but-synced.jpg") +
                             "#synced\r\n" + copier::FormatJournalLine(onDisk, 1, 2, present) +
                             copier::FormatJournalLine(missing, 1, 3, dir / "never-written.jpg") +
                             "garbage\tline\r\n" +
                             copier::FormatJournalLine(wrongBytes, 1, 4, present) +
                             copier::FormatJournalLine(listed, 2, 5, "") +
                             "7,8,9,10\t9\t99\t"; // cut short by the kill: no line end
    const copier::JournalReplay replay =
        copier::ParseJournal(text, [&](const CopyListEntry& e, const std::string& path) {
            return copier::CopyMatchesEntry(crc, e, path);
        });
    EXPECT_EQ(replay.entries, (std::vector<CopyListEntry>{synced, onDisk, listed}));
    ASSERT_TRUE(replay.hasNumbers);
    EXPECT_EQ(replay.destFolderNumber, 2); // the last whole line's, copy or not
    EXPECT_EQ(replay.renameNumber, 5);

    // A copy is journalled just before it gets its name; one that did not get it, or was taken
    // back, is cancelled by a later line: only the last entry with that path goes, synced or
    // not, and its numbers still count.
    const std::string cancelled =
        copier::FormatJournalLine(synced, 0, 1, dir / "x.jpg") +
        copier::FormatJournalLine(listed, 0, 2, "") + "#synced\r\n" +
        copier::FormatJournalLine(onDisk, 0, 3, present) + copier::FormatCancelLine(present) +
        copier::FormatCancelLine(dir / "x.jpg") + copier::FormatCancelLine(dir / "never.jpg") +
        copier::FormatJournalLine(onDisk, 4, 5, present) + copier::FormatCancelLine("");
    const copier::JournalReplay afterCancels =
        copier::ParseJournal(cancelled, [&](const CopyListEntry& e, const std::string& path) {
            return copier::CopyMatchesEntry(crc, e, path);
        });
    EXPECT_EQ(afterCancels.entries, (std::vector<CopyListEntry>{listed, onDisk}));
    EXPECT_EQ(afterCancels.destFolderNumber, 4);
    EXPECT_EQ(copier::FormatCancelLine("a\tb%"), "-a%09b%25\r\n");

    // A copy named "x#synced" ends its line with the bytes of a "#synced" line; only a line of
    // its own counts, so that copy must still be confirmed.
    const std::string namedSynced = copier::FormatJournalLine(missing, 0, 1, dir / "x#synced") +
                                    copier::FormatJournalLine(listed, 0, 2, dir / "#synced");
    EXPECT_TRUE(copier::ParseJournal(namedSynced, [](const CopyListEntry&, const std::string&) {
                    return false;
                }).entries.empty());

    // The journal line is the copy-list line with the numbers and the copy's path after it.
    EXPECT_EQ(copier::FormatJournalLine(listed, -3, 7, "a\tb"),
              "4294967295,4294967295,-1,0\t-3\t7\ta%09b\r\n");
}

// Runs the image job on `dir` in a child process and kills it with SIGKILL as it starts on file
// number `killAt` (counted from 1), that is with killAt - 1 files copied and registered.
void RunAndKillAt(const TempFolder& dir, int killAt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct KillingHost : copiertest::RecordingHost {
            int started = 0;
            int killAt = 0;
            void FileStarted(const std::string&) override {
                if (++started == killAt)
                    raise(SIGKILL);
            }
        } host;
        host.killAt = killAt;
        host.source = dir / "src";
        host.dest = dir / "dst";
        host.saveAnswer = dir / "list.FLS";
        shared::TProfile profile;
        profile.SetFileName(dir / "m.INI");
        CopyJob job(host, profile);
        job.LoadSettings();
        job.RunCopyJob(JobKind::ImageJob, false);
        _exit(3); // the job should never have got this far
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

struct KillFixture {
    TempFolder dir;
    static constexpr int kImages = 300;
    KillFixture() {
        MakeFolders(dir / "dst");
        WriteFile(dir / "m.INI", "[Parameters]\r\nCopyFilesInFolder=40\r\nRenameNumber=1000\r\n");
        for (int i = 0; i < kImages; ++i)
            WriteFile(dir / ("src/f" + std::to_string(i % 3) + "/" + std::to_string(i) + ".jpg"),
                      JpegBytes(300, 300, "image " + std::to_string(i)));
        // The same content again under other names: never a second copy.
        WriteFile(dir / "src/f9/again.jpg", JpegBytes(300, 300, "image 7"));
    }
};

TEST(CopyJournalTest, ARerunAfterAKillCopiesNothingTwiceAndLosesNothing) {
    // Killed once early (nothing yet synced) and once more on the rerun: each rerun goes on from
    // what the journal holds, in the window's way (taken in at start) and at the job's start.
    KillFixture f;
    RunAndKillAt(f.dir, 120);
    EXPECT_EQ(FilesUnder(f.dir / "dst").size(), 119u);
    ASSERT_TRUE(Exists(f.dir / "m.INI.journal"));
    EXPECT_FALSE(Exists(f.dir / "list.FLS"));
    RunAndKillAt(f.dir, 60);
    EXPECT_EQ(FilesUnder(f.dir / "dst").size(), 178u);

    copiertest::RecordingHost host;
    host.source = f.dir / "src";
    host.dest = f.dir / "dst";
    host.saveAnswer = f.dir / "list.FLS";
    shared::TProfile profile;
    profile.SetFileName(f.dir / "m.INI");
    CopyJob job(host, profile);
    job.LoadSettings();
    // Both killed jobs' files are in the list and their numbers in the settings before any
    // job runs, as the window shows them at its start.
    EXPECT_EQ(job.Counters().CopyListCount, 178);
    EXPECT_EQ(job.Settings().RenameNumber, 1178);
    EXPECT_EQ(job.Settings().DestFolderNumber, 4);
    EXPECT_NE(ReadFile(f.dir / "m.INI").find("RenameNumber=1178\r\n"), std::string::npos);

    const auto result = job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(result.outcome, JobOutcome::Completed);
    EXPECT_EQ(job.Counters().CopyCount, KillFixture::kImages - 178);
    EXPECT_EQ(job.Counters().SkipCount, 178 + 1);
    EXPECT_EQ(ArchiveMismatch(f.dir / "list.FLS", f.dir / "dst"), "");
    // The names continue without a gap or a reuse: 1000 to 1299, 40 to a folder.
    const std::vector<std::string> files = FilesUnder(f.dir / "dst");
    ASSERT_EQ(files.size(), static_cast<std::size_t>(KillFixture::kImages));
    for (int i = 0; i < KillFixture::kImages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%05d/%08d.jpg", i / 40, 1000 + i);
        EXPECT_EQ(files[static_cast<std::size_t>(i)], name);
    }
    const std::string ini = ReadFile(f.dir / "m.INI");
    EXPECT_NE(ini.find("RenameNumber=1300\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DestFolderNumber=7\r\n"), std::string::npos) << ini;
    // The saved list holds it all: the journal is gone.
    EXPECT_FALSE(Exists(f.dir / "m.INI.journal"));
}

TEST(CopyJournalTest, ACommitIsDueAfterEnoughLinesOrEnoughCopiedBytes) {
    // Many small copies are flushed after kJournalCommitLines lines, a few large ones after
    // kJournalCommitBytes of copies, and not before: each flush stops the job.
    TempFolder dir;
    copier::CopyJournal journal;
    journal.SetPath(dir / "m.INI.journal");
    const CopyListEntry small{1, 4096, 8, 8};
    for (int i = 0; i + 1 < copier::kJournalCommitLines; ++i)
        journal.Append(small, 0, i, dir / ("dst/" + std::to_string(i) + ".jpg"));
    EXPECT_FALSE(journal.CommitDue());
    journal.Append(small, 0, copier::kJournalCommitLines, dir / "dst/last.jpg");
    EXPECT_TRUE(journal.CommitDue());
    journal.Commit({});
    EXPECT_FALSE(journal.CommitDue());

    const uint32_t quarter = static_cast<uint32_t>(copier::kJournalCommitBytes / 4);
    const CopyListEntry large{2, quarter, 8, 8};
    for (int i = 0; i < 3; ++i)
        journal.Append(large, 0, i, dir / ("dst/large" + std::to_string(i) + ".jpg"));
    EXPECT_FALSE(journal.CommitDue());
    journal.Append(large, 0, 3, dir / "dst/large3.jpg");
    EXPECT_TRUE(journal.CommitDue());
    journal.Commit({});
    EXPECT_FALSE(journal.CommitDue());
    // Every line written, the synced marks after each batch.
    const std::string text = ReadFile(dir / "m.INI.journal");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), copier::kJournalCommitLines + 4 + 2);
    EXPECT_EQ(text.substr(text.size() - 9), "#synced\r\n");
}

TEST(CopyJournalTest, TheDiskIsSetWritingEveryFewThousandCopiesCountedFromTheJobsOwnFlush) {
    // A background flush is started as the unflushed copies pass each step, not for every copy
    // after it; the count starts again after the job's own flush; a job with no destination (a
    // list made without copies) starts none.
    TempFolder dir;
    const std::set<std::string> roots{dir.Path()};
    constexpr int step = copier::DestinationWriteBehind::kCopiesBetween;
    copier::DestinationWriteBehind writeBehind;
    std::vector<int> started;
    const auto feed = [&](int from, int to, const std::set<std::string>& where) {
        for (int copies = from; copies <= to; ++copies)
            if (writeBehind.CopiesWaiting(copies, where)) {
                started.push_back(copies);
                writeBehind.Wait(); // so that the next step finds none under way
            }
    };
    feed(1, 3 * step + 5, roots);
    EXPECT_EQ(started, (std::vector<int>{step, 2 * step, 3 * step}));
    started.clear();
    feed(1, step, roots); // after the job's own flush
    EXPECT_EQ(started, (std::vector<int>{step}));
    started.clear();
    copier::DestinationWriteBehind listOnly;
    for (int copies = 1; copies <= 2 * step; ++copies)
        EXPECT_FALSE(listOnly.CopiesWaiting(copies, {})) << copies;
}

TEST(CopyJournalTest, OnlyAJournalOfThisRunAloneGoesWhenTheListIsNotSaved) {
    KillFixture f;
    auto runOnce = [&](int killAt) {
        if (killAt > 0)
            return RunAndKillAt(f.dir, killAt);
        copiertest::RecordingHost host; // declines the save offer
        host.source = f.dir / "src";
        host.dest = f.dir / "dst";
        shared::TProfile profile;
        profile.SetFileName(f.dir / "m.INI");
        CopyJob job(host, profile);
        job.LoadSettings();
        job.RunCopyJob(JobKind::ImageJob, false);
    };
    // A finished job whose list the user declined leaves no journal, as it leaves no list.
    runOnce(0);
    EXPECT_FALSE(Exists(f.dir / "m.INI.journal"));
    // Lines taken over from a killed job stay until a list holding them is saved.
    std::filesystem::remove_all(f.dir / "dst");
    MakeFolders(f.dir / "dst");
    RunAndKillAt(f.dir, 10);
    runOnce(0);
    ASSERT_TRUE(Exists(f.dir / "m.INI.journal"));
    copiertest::RecordingHost host;
    shared::TProfile profile;
    profile.SetFileName(f.dir / "m.INI");
    CopyJob job(host, profile);
    job.LoadSettings();
    EXPECT_EQ(job.Counters().CopyListCount, KillFixture::kImages);
    EXPECT_EQ(job.SaveCopyList(f.dir / "list.FLS"), copier::CopyListFileStatus::Done);
    EXPECT_FALSE(Exists(f.dir / "m.INI.journal"));
    EXPECT_EQ(ArchiveMismatch(f.dir / "list.FLS", f.dir / "dst"), "");
}

// Holds the locks on `paths` in a child process until the returned pipe is closed.
struct LockHolder {
    pid_t pid = -1;
    int release = -1;
    explicit LockHolder(const std::vector<std::string>& paths) {
        int go[2], ready[2];
        EXPECT_EQ(pipe(go), 0);
        EXPECT_EQ(pipe(ready), 0);
        pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(ready[0]);
            copier::JobLocks locks;
            bool all = true;
            for (const std::string& path : paths)
                all = locks.Add(path) && all;
            char c = all ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(go[0], &c, 1); // until the parent closes its end
            _exit(0);
        }
        close(go[0]);
        close(ready[1]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        close(ready[0]);
        release = go[1];
    }
    ~LockHolder() {
        close(release);
        waitpid(pid, nullptr, 0);
    }
};

TEST(JobLockTest, ASecondJobOnTheSameIniOrListIsRefusedAndRunsOnceTheFirstHasEnded) {
    KillFixture f;
    WriteFile(f.dir / "list.FLS", "");
    struct Case {
        std::string held;
        JobOutcome outcome;
    };
    const Case cases[] = {
        {"m.INI", JobOutcome::Refused},
        {"list.FLS", JobOutcome::Refused}, // a list this window loaded
        {"other.INI", JobOutcome::Completed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        copiertest::RecordingHost host;
        host.source = f.dir / "src";
        host.dest = f.dir / "dst";
        shared::TProfile profile;
        profile.SetFileName(f.dir / "m.INI");
        CopyJob job(host, profile);
        job.LoadSettings();
        job.LoadCopyList(f.dir / "list.FLS");
        const std::string iniBefore = ReadFile(f.dir / "m.INI");
        host.events.clear();
        {
            LockHolder other({f.dir / c.held});
            const auto result = job.RunCopyJob(JobKind::ImageJob, false);
            EXPECT_EQ(result.outcome, c.outcome);
            if (c.outcome == JobOutcome::Refused) {
                EXPECT_EQ(result.refusal, copier::RefusalReason::FilesInUse);
                EXPECT_TRUE(host.events.empty());
                EXPECT_TRUE(FilesUnder(f.dir / "dst").empty());
                EXPECT_EQ(ReadFile(f.dir / "m.INI"), iniBefore);
                // Nor is a list that another job holds written over.
                EXPECT_EQ(job.SaveCopyList(f.dir / c.held), copier::CopyListFileStatus::CannotOpen);
            }
        }
        if (c.outcome == JobOutcome::Refused) {
            EXPECT_EQ(job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        }
        std::filesystem::remove_all(f.dir / "dst");
        MakeFolders(f.dir / "dst");
    }
    // A lock dies with its holder, however it dies.
    const pid_t killed = fork();
    if (killed == 0) {
        copier::JobLocks locks;
        locks.Add(f.dir / "m.INI");
        raise(SIGKILL);
    }
    waitpid(killed, nullptr, 0);
    copier::JobLocks mine;
    EXPECT_TRUE(mine.Add(f.dir / "m.INI"));
}

TEST(JobLockTest, TwoWindowsOnOneIniNeverHandOutANumberTwice) {
    // Two windows open on one INI run their jobs one after the other: the second goes on from
    // the numbers the first wrote, not from those it read at its own start.
    TempFolder dir;
    MakeFolders(dir / "dst");
    copiertest::RecordingHost hostA, hostB;
    shared::TProfile profileA, profileB;
    profileA.SetFileName(dir / "m.INI");
    profileB.SetFileName(dir / "m.INI");
    CopyJob a(hostA, profileA), b(hostB, profileB);
    a.LoadSettings();
    b.LoadSettings();
    for (copiertest::RecordingHost* host : {&hostA, &hostB}) {
        host->source = dir / (host == &hostA ? "srcA" : "srcB");
        host->dest = dir / "dst";
        for (int i = 0; i < 3; ++i)
            WriteFile(host->source + "/x/" + std::to_string(i) + ".jpg",
                      JpegBytes(300, 300, host->source + std::to_string(i)));
    }
    a.RunCopyJob(JobKind::ImageJob, false);
    b.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(FilesUnder(dir / "dst"),
              (std::vector<std::string>{"00000/00000000.jpg", "00000/00000001.jpg",
                                        "00000/00000002.jpg", "00000/00000003.jpg",
                                        "00000/00000004.jpg", "00000/00000005.jpg"}));
    EXPECT_NE(ReadFile(dir / "m.INI").find("RenameNumber=6\r\n"), std::string::npos);
}

} // namespace
