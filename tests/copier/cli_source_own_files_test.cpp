// Files lying directly in the source folder are never copied (only the folders below it are
// collected); mirvane-cli says so on standard error instead of ending silently with nothing done.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using copiertest::FilesUnder;
using copiertest::JpegBytes;
using testsupport::ShellQuoted;
using testsupport::WriteFile;

const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/copier/cli/mirvane-cli";

TEST(MirvaneCliSourceOwnFilesTest, FilesDirectlyInTheSourceAreLeftAndSaidOnce) {
    testsupport::TempFolder dir;
    const std::string src = dir / "src";
    const std::string dst = dir / "dst";
    testsupport::MakeFolders(dst);
    WriteFile(src + "/direct1.jpg", JpegBytes(300, 300, "1"));
    WriteFile(src + "/direct2.jpg", JpegBytes(300, 300, "2"));
    WriteFile(src + "/notes.txt", "the image job looks at every name it does not exclude");
    const std::string args =
        " --ini " + ShellQuoted(dir / "m.INI") + " " + ShellQuoted(src) + " " + ShellQuoted(dst);

    const testsupport::ProgramRun alone = testsupport::RunShell(ShellQuoted(kCli) + " copy" + args);
    EXPECT_EQ(alone.status, 0);
    EXPECT_NE(alone.out.find("ScanCount=0\n"), std::string::npos);
    EXPECT_TRUE(FilesUnder(dst).empty());
    EXPECT_NE(alone.err.find("3 files lie directly in " + src + " and were not looked at"),
              std::string::npos)
        << alone.err;

    // With a sub-folder the files below are copied, and the source's own files are still told.
    WriteFile(src + "/a/below.jpg", JpegBytes(300, 300, "3"));
    std::filesystem::remove(src + "/direct2.jpg");
    const testsupport::ProgramRun below = testsupport::RunShell(ShellQuoted(kCli) + " copy" + args);
    EXPECT_EQ(below.status, 0);
    EXPECT_NE(below.out.find("CopyCount=1\n"), std::string::npos);
    EXPECT_NE(below.err.find("2 files lie directly in " + src + " and were not looked at"),
              std::string::npos)
        << below.err;

    // Without files of its own the source gets no such line.
    std::filesystem::remove(src + "/direct1.jpg");
    std::filesystem::remove(src + "/notes.txt");
    const testsupport::ProgramRun none = testsupport::RunShell(ShellQuoted(kCli) + " copy" + args);
    EXPECT_EQ(none.err.find("directly in"), std::string::npos) << none.err;
}

} // namespace
