// mirvane-cli killed part way and run twice at once, checked against the destination by content.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "archive_check.h"
#include "test_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using copiertest::ArchiveMismatch;
using copiertest::FilesUnder;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/copier/cli/mirvane-cli";

struct CrashFixture {
    TempFolder dir;
    static constexpr int kFiles = 2000;
    CrashFixture() {
        testsupport::MakeFolders(dir / "dst");
        WriteFile(dir / "m.INI", "[Parameters]\r\nImageCopy=0\r\nSearchExtension0=dat\r\n"
                                 "CopyFilesInFolder=100\r\n");
        for (int i = 0; i < kFiles; ++i)
            WriteFile(dir / ("src/d" + std::to_string(i % 7) + "/" + std::to_string(i) + ".dat"),
                      std::string(4000, static_cast<char>('a' + i % 26)) + std::to_string(i));
    }
    std::vector<std::string> Args(const std::string& ini, const std::string& list) const {
        return {"copy", "--ini", dir / ini, "--save", dir / list, dir / "src", dir / "dst"};
    }
    pid_t Start(const std::string& ini, const std::string& list) const {
        return testsupport::StartProgram(kCli, Args(ini, list), dir / "out.txt", dir / "err.txt");
    }
    // Holds the job still (stopped, and waited for until it is) once `count` copies are there.
    // The copies are counted while it is stopped, so a quick job cannot run to its end between
    // the count and what the test does next. False when the job ended first.
    bool HoldAfterCopies(pid_t job, std::size_t count) const {
        for (int i = 0; i < 4000; ++i) {
            int status = 0;
            if (kill(job, SIGSTOP) != 0 || waitpid(job, &status, WUNTRACED) != job ||
                !WIFSTOPPED(status))
                return false;
            if (FilesUnder(dir / "dst").size() >= count)
                return true;
            kill(job, SIGCONT);
            usleep(2000);
        }
        return false;
    }
};

TEST(MirvaneCliCrashTest, ARunKilledPartWayIsFinishedByTheSameCommandLine) {
    CrashFixture f;
    const pid_t child = f.Start("m.INI", "l.FLS");
    ASSERT_GE(child, 0);
    ASSERT_TRUE(f.HoldAfterCopies(child, 300)) << "the job ended first";
    kill(child, SIGKILL);
    EXPECT_EQ(testsupport::WaitForProgram(child), 128 + SIGKILL);
    const std::size_t copied = FilesUnder(f.dir / "dst").size();
    ASSERT_GE(copied, 300u);
    ASSERT_LT(copied, static_cast<std::size_t>(CrashFixture::kFiles)) << "the job ended first";

    const testsupport::ProgramRun rerun = testsupport::RunProgram(kCli, f.Args("m.INI", "l.FLS"));
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_NE(rerun.out.find("CopyCount=" + std::to_string(CrashFixture::kFiles - copied) + "\n"),
              std::string::npos)
        << rerun.out << "copied before the kill: " << copied;
    EXPECT_EQ(ArchiveMismatch(f.dir / "l.FLS", f.dir / "dst"), "");
    EXPECT_NE(ReadFile(f.dir / "m.INI").find("DestFolderNumber=20\r\n"), std::string::npos);
    EXPECT_FALSE(testsupport::Exists(f.dir / "m.INI.journal"));
}

TEST(MirvaneCliCrashTest, ASecondRunOnTheSameIniOrListIsRefusedWithStatusTwo) {
    CrashFixture f;
    WriteFile(f.dir / "other.INI", ReadFile(f.dir / "m.INI"));
    const pid_t first = f.Start("m.INI", "l.FLS");
    ASSERT_GE(first, 0);
    // Held still while the second runs, so that a quick first job has not ended by then: it
    // keeps its locks all the same.
    ASSERT_TRUE(f.HoldAfterCopies(first, 50)) << "the job ended first";
    struct Case {
        const char* ini;
        const char* list;
        const char* named; // the file the refusal names
    };
    for (const Case& c :
         {Case{"m.INI", "mine.FLS", "m.INI"}, Case{"other.INI", "l.FLS", "l.FLS"}}) {
        const testsupport::ProgramRun second = testsupport::RunProgram(kCli, f.Args(c.ini, c.list));
        EXPECT_EQ(second.status, 2);
        EXPECT_EQ(second.out, "");
        EXPECT_NE(second.err.find(f.dir / c.named + " is in use by another job"), std::string::npos)
            << second.err;
    }
    ASSERT_EQ(kill(first, SIGCONT), 0);
    EXPECT_EQ(testsupport::WaitForProgram(first), 0);
    EXPECT_FALSE(testsupport::Exists(f.dir / "mine.FLS"));
    EXPECT_EQ(ArchiveMismatch(f.dir / "l.FLS", f.dir / "dst"), "");
    EXPECT_EQ(FilesUnder(f.dir / "dst").size(), static_cast<std::size_t>(CrashFixture::kFiles));
}

// A relative --ini that does not exist yet, run from the folder that will hold it: the run
// must meet the file under one name before and after it makes it, or it is refused by its own
// lock and leaves its journal behind.
struct RelativeIniRun {
    const CrashFixture& f;
    std::vector<std::string> Args() const {
        return {"-c", "cd " + testsupport::ShellQuoted(f.dir.Path()) + " && exec " +
                          testsupport::ShellQuoted(kCli) +
                          " copy --ini new.INI --set ImageCopy=0 --set SearchExtension0=dat"
                          " --set CopyFilesInFolder=100 --save l.FLS src dst"};
    }
    pid_t Start() const {
        return testsupport::StartProgram("/bin/sh", Args(), f.dir / "out.txt", f.dir / "err.txt");
    }
    testsupport::ProgramRun Run() const { return testsupport::RunProgram("/bin/sh", Args()); }
};

TEST(MirvaneCliCrashTest, ARelativeIniNotMadeYetLeavesNoJournalAfterANormalRun) {
    CrashFixture f;
    const testsupport::ProgramRun run = RelativeIniRun{f}.Run();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFile(f.dir / "new.INI").find("DestFolderNumber=20\r\n"), std::string::npos);
    EXPECT_FALSE(testsupport::Exists(f.dir / "new.INI.journal"));
    EXPECT_EQ(ArchiveMismatch(f.dir / "l.FLS", f.dir / "dst"), "");
}

TEST(MirvaneCliCrashTest, ARelativeIniNotMadeYetIsTakenAgainAfterAKilledRun) {
    CrashFixture f;
    const RelativeIniRun relative{f};
    const pid_t child = relative.Start();
    ASSERT_GE(child, 0);
    ASSERT_TRUE(f.HoldAfterCopies(child, 300)) << "the job ended first";
    kill(child, SIGKILL);
    EXPECT_EQ(testsupport::WaitForProgram(child), 128 + SIGKILL);
    const std::size_t copied = FilesUnder(f.dir / "dst").size();
    ASSERT_LT(copied, static_cast<std::size_t>(CrashFixture::kFiles)) << "the job ended first";

    const testsupport::ProgramRun rerun = relative.Run();
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_EQ(rerun.err.find("in use by another job"), std::string::npos) << rerun.err;
    EXPECT_NE(rerun.out.find("CopyCount=" + std::to_string(CrashFixture::kFiles - copied) + "\n"),
              std::string::npos)
        << rerun.out << "copied before the kill: " << copied;
    EXPECT_EQ(ArchiveMismatch(f.dir / "l.FLS", f.dir / "dst"), "");
    EXPECT_FALSE(testsupport::Exists(f.dir / "new.INI.journal"));
}

} // namespace
