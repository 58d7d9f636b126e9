// Copies onto file systems without unnamed files, hard links or a no-replace rename (exFAT
// through FUSE, as on cards and external drives): each refused way is tried once per file system,
// the name is reserved by an empty file and the complete copy renamed over it, and what a job
// killed part-way leaves (a temporary, an empty reservation) is taken away by the next job and
// never registered. First through the file-system seam on any file system, then on a real exFAT
// image where the machine lets the test mount one.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "archive_check.h"
#include "copier/core/copy_job.h"
#include "copier/core/copy_journal.h"
#include "copier/core/crc32.h"
#include "copier/core/file_copy.h"
#include "exfat_mount.h"
#include "recording_host.h"
#include "shared/file_system.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::FileCopyStatus;
using copiertest::ArchiveMismatch;
using copiertest::FilesUnder;
using copiertest::JpegBytes;
using copiertest::NamesIn;
using shared::fs::NamingWay;
using testsupport::Exists;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Every naming way but the reservation refused as exfat-fuse refuses it, with the calls counted;
// what file systems refused is forgotten before and after.
struct ExfatLikeNaming {
    std::map<NamingWay, int> calls;
    ExfatLikeNaming() {
        shared::fs::ForgetRefusedNamingWays();
        shared::fs::SetNamingFaultHook([this](NamingWay way) {
            ++calls[way];
            switch (way) {
            case NamingWay::UnnamedFile:
                return EOPNOTSUPP;
            case NamingWay::RenameNoReplace:
                return EINVAL;
            default:
                return EPERM;
            }
        });
    }
    ~ExfatLikeNaming() {
        shared::fs::SetNamingFaultHook(nullptr);
        shared::fs::ForgetRefusedNamingWays();
    }
};

// Hidden files the copier leaves below `folder`: temporaries of its own pattern.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> left;
    for (const std::string& file : FilesUnder(folder))
        if (file.find(".mirvane-") != std::string::npos)
            left.push_back(file);
    return left;
}

TEST(NoLinkFileSystemTest, CopiesThroughAReservationTryingEachRefusedWayOncePerFileSystem) {
    TempFolder dir;
    ExfatLikeNaming naming;
    const copier::ChCRC32 crc;
    MakeFolders(dir / "dst/a");
    MakeFolders(dir / "dst/b");
    const std::string big(copier::kWholeReadLimit + 5000, 'x');
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::string name = std::to_string(i);
        // Streamed and from bytes read whole, into two folders of one file system.
        const std::string bytes = i % 2 ? big + name : "small " + name;
        WriteFile(dir / ("src/" + name), bytes);
        const std::string target = dir / (std::string(i < 3 ? "dst/a/" : "dst/b/") + name);
        copier::FileCopyResult r;
        if (i % 2) {
            r = copier::CopyFileNoOverwrite(dir / ("src/" + name), target, crc);
        } else {
            const copier::WholeFileRead whole = copier::ReadWholeFile(dir / ("src/" + name));
            ASSERT_TRUE(whole.file);
            r = copier::CopyWholeFileNoOverwrite(*whole.file, dir / ("src/" + name), target);
        }
        ASSERT_EQ(r.status, FileCopyStatus::Copied) << r.error;
        EXPECT_EQ(ReadFile(target), bytes);
    }
    // An existing file is never replaced, and the refused copy leaves nothing.
    WriteFile(dir / "dst/a/mine", "the user's");
    EXPECT_EQ(copier::CopyFileNoOverwrite(dir / "src/1", dir / "dst/a/mine", crc).status,
              FileCopyStatus::TargetExists);
    const copier::WholeFileRead whole = copier::ReadWholeFile(dir / "src/0");
    ASSERT_TRUE(whole.file);
    EXPECT_EQ(copier::CopyWholeFileNoOverwrite(*whole.file, dir / "src/0", dir / "dst/a/mine")
                  .status,
              FileCopyStatus::TargetExists);
    EXPECT_EQ(ReadFile(dir / "dst/a/mine"), "the user's");
    EXPECT_EQ(NamesIn(dir / "dst/a"), (std::vector<std::string>{"0", "1", "2", "mine"}));
    EXPECT_EQ(NamesIn(dir / "dst/b"), (std::vector<std::string>{"3", "4", "5"}));
    // Each refused way was tried on the first copy only.
    EXPECT_EQ(naming.calls[NamingWay::UnnamedFile], 1);
    EXPECT_EQ(naming.calls[NamingWay::RenameNoReplace], 1);
    EXPECT_EQ(naming.calls[NamingWay::HardLink], 1);
}

// What a copy killed at each point leaves, and what the next job's look at the journal makes of
// it: the temporary and an empty reservation go, an entry for a copy that never got its name is
// never taken, a named copy and every file not of the copier's making stay.
TEST(NoLinkFileSystemTest, TheNextJobTakesAwayWhatAKilledCopyLeftAndRegistersNoUnnamedCopy) {
    const std::string data = JpegBytes(20, 10, "copy");
    const copier::CopyListEntry entry{
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                    static_cast<uInt>(data.size()))),
        static_cast<uint32_t>(data.size()), 20, 10};
    const std::string temporary = ".mirvane-0123456789abcdef.part";
    const struct {
        const char* when;
        const char* atName;        // what lies under the copy's name: "", "empty", "whole", "user"
        const char* temporaryName; // as the journal names it
        const char* inTemporary;   // what that file holds (nullptr: none)
        bool entryTaken;
        bool nameLeft;
    } cases[] = {
        {"during the write", "", ".mirvane-0123456789abcdef.part", "part", false, false},
        {"between reservation and rename", "empty", ".mirvane-0123456789abcdef.part", "whole",
         false, false},
        {"after the rename", "whole", ".mirvane-0123456789abcdef.part", nullptr, true, true},
        {"a user's file put at the name", "user", ".mirvane-0123456789abcdef.part", "whole", false,
         true},
        {"a journal naming no temporary of ours", "empty", "../precious", "whole", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        TempFolder dir;
        MakeFolders(dir / "dst");
        const std::string copy = dir / "dst/00000001.jpg";
        const std::string named = dir / ("dst/" + std::string(c.temporaryName));
        const std::string atName = c.atName;
        if (!atName.empty())
            WriteFile(copy, atName == "whole" ? data : atName == "user" ? "the user's" : "");
        if (c.inTemporary != nullptr)
            WriteFile(named, std::string(c.inTemporary) == "whole" ? data : data.substr(0, 9));
        // The job's lines: the temporary announced, the entry written just before the naming.
        const std::string journal = dir / "list.FLS.journal";
        WriteFile(journal, copier::FormatTemporaryLine(copy, c.temporaryName) +
                               copier::FormatJournalLine(entry, 0, 2, copy));
        copier::CopyJournal reader;
        reader.SetPath(journal);
        const copier::ChCRC32 crc;
        const copier::JournalReplay replay = reader.TakeUnknown(crc);
        EXPECT_EQ(replay.entries.size(), c.entryTaken ? 1u : 0u);
        EXPECT_EQ(Exists(copy), c.nameLeft);
        if (atName == "user") {
            EXPECT_EQ(ReadFile(copy), "the user's");
        }
        // Our temporary goes; a file the journal names outside the pattern stays.
        EXPECT_EQ(Exists(named), c.temporaryName != temporary && c.inTemporary != nullptr);
    }
    // An entry line before its temporary's line (the way learned on that very copy) goes too.
    TempFolder dir;
    MakeFolders(dir / "dst");
    const std::string copy = dir / "dst/x.jpg";
    WriteFile(copy, "");
    WriteFile(dir / ("dst/" + temporary), data);
    const copier::JournalReplay replay = copier::ParseJournal(
        copier::FormatJournalLine(entry, 0, 2, copy) + "#synced\r\n" +
            copier::FormatTemporaryLine(copy, temporary),
        [](const copier::CopyListEntry&, const std::string&) { return true; },
        copier::RemoveUnfinishedCopy);
    EXPECT_TRUE(replay.entries.empty());
    EXPECT_EQ(NamesIn(dir / "dst"), std::vector<std::string>{});
    // A version that does not know the temporary line skips it as a malformed line.
    EXPECT_EQ(copier::FormatTemporaryLine("/d/a\tb", temporary),
              "+/d/a%09b\t.mirvane-0123456789abcdef.part\r\n");
}

// The copy job on `dest`, killed (SIGKILL) while it writes copy number `killAt`, in a child.
void RunAndKillWhileWriting(const TempFolder& dir, const std::string& dest, int killAt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int written = 0;
        copier::SetFileCopyFaultHook([&written, killAt](const std::string&, long long) {
            if (++written == killAt)
                raise(SIGKILL);
            return 0;
        });
        copiertest::RecordingHost host;
        host.source = dir / "src";
        host.dest = dest;
        host.saveAnswer = dir / "list.FLS";
        shared::TProfile profile;
        profile.SetFileName(dir / "m.INI");
        copier::CopyJob job(host, profile);
        job.LoadSettings();
        job.RunCopyJob(copier::JobKind::ImageJob, false);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// Kills a job twice in the middle of a copy, then lets one run to its end: the list holds the
// archive by content and nothing of the copier's is left beside the copies.
void KilledJobsThenOneToTheEnd(const TempFolder& dir, const std::string& dest) {
    constexpr int kImages = 40;
    WriteFile(dir / "m.INI", "[Parameters]\r\nCopyFilesInFolder=15\r\n");
    for (int i = 0; i < kImages; ++i)
        WriteFile(dir / ("src/f" + std::to_string(i % 2) + "/" + std::to_string(i) + ".jpg"),
                  JpegBytes(300, 200, "image " + std::to_string(i)));
    RunAndKillWhileWriting(dir, dest, 7);
    ASSERT_FALSE(Leftovers(dest).empty()); // the killed copy's temporary
    RunAndKillWhileWriting(dir, dest, 12);
    copiertest::RecordingHost host;
    host.source = dir / "src";
    host.dest = dest;
    host.saveAnswer = dir / "list.FLS";
    shared::TProfile profile;
    profile.SetFileName(dir / "m.INI");
    copier::CopyJob job(host, profile);
    job.LoadSettings();
    EXPECT_EQ(job.RunCopyJob(copier::JobKind::ImageJob, false).outcome,
              copier::JobOutcome::Completed);
    EXPECT_EQ(ArchiveMismatch(dir / "list.FLS", dest), "");
    EXPECT_EQ(FilesUnder(dest).size(), static_cast<std::size_t>(kImages));
    EXPECT_EQ(Leftovers(dest), std::vector<std::string>{});
}

TEST(NoLinkFileSystemTest, KilledJobsLeaveNothingBehindThroughTheSeam) {
    TempFolder dir;
    MakeFolders(dir / "dst");
    ExfatLikeNaming naming;
    KilledJobsThenOneToTheEnd(dir, dir / "dst");
}

TEST(NoLinkFileSystemTest, OnARealExfatDriveJobsCopyAndKilledOnesLeaveNothingBehind) {
    TempFolder dir;
    MakeFolders(dir / "drive");
    copiertest::ExfatMount drive;
    if (const std::string why = drive.Mount(dir / "exfat.img", dir / "drive", 32); !why.empty())
        GTEST_SKIP() << "no exFAT drive through FUSE: " << why;
    shared::fs::ForgetRefusedNamingWays();
    MakeFolders(dir / "drive/dst");
    KilledJobsThenOneToTheEnd(dir, dir / "drive/dst");

    // The settings file, the copy list and the journal on the drive too: written by the atomic
    // writer, replaced on the next save, read back the same.
    MakeFolders(dir / "drive/dst2");
    WriteFile(dir / "drive/m.INI", "[Parameters]\r\nCopyFilesInFolder=15\r\nRenameNumber=1\r\n");
    for (int round = 0; round < 2; ++round) {
        WriteFile(dir / ("src/n/new" + std::to_string(round) + ".jpg"),
                  JpegBytes(400, 300, "new " + std::to_string(round)));
        copiertest::RecordingHost host;
        host.source = dir / "src";
        host.dest = dir / "drive/dst2";
        host.saveAnswer = dir / "drive/list.FLS";
        shared::TProfile profile;
        profile.SetFileName(dir / "drive/m.INI");
        copier::CopyJob job(host, profile);
        job.LoadSettings();
        if (round == 1) {
            ASSERT_EQ(job.LoadCopyList(dir / "drive/list.FLS"), copier::CopyListFileStatus::Done);
        }
        EXPECT_EQ(job.RunCopyJob(copier::JobKind::ImageJob, false).outcome,
                  copier::JobOutcome::Completed);
    }
    EXPECT_EQ(ArchiveMismatch(dir / "drive/list.FLS", dir / "drive/dst2"), "");
    EXPECT_EQ(FilesUnder(dir / "drive/dst2").size(), 42u);
    EXPECT_NE(ReadFile(dir / "drive/m.INI").find("RenameNumber="), std::string::npos);
    shared::fs::ForgetRefusedNamingWays();
}

} // namespace
