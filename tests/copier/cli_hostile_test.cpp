// mirvane-cli copy with the other image kinds on, over a folder of hostile files and one real
// picture: the run goes past every hostile file (each judged by the size rules or not taken as an
// image) and copies the picture. How long each file takes and how much memory it costs is
// measured by bench/lister/hostile_bench.sh, not here.
#include <gtest/gtest.h>

#include "test_files.h"
#include "tests/lister/hostile_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/copier/cli/mirvane-cli";
// Far beyond what a run of these files takes, even under the sanitizers on a busy machine: the
// limit is there so that a run that never ends fails instead of hanging the test.
constexpr int kSeconds = 300;

} // namespace

TEST(MirvaneCliHostileFiles, TheCopyGoesPastEveryHostileFileAndCopiesTheRealPicture) {
    TempFolder tmp;
    int large = 0, small = 0, notImages = 0;
    for (const hostiletest::HostileFile& file : hostiletest::HostileFiles()) {
        WriteFile(tmp / (std::string("src/a/") + file.name),
                  ReadFile(hostiletest::HostileFilePath(file.name)));
        // The HEIF files claim 64 x 48 (below the size rule's 100); the others claim thousands
        // of pixels each way (error size); the one the probe refuses is no image.
        const std::string name = file.name;
        if (!file.listed)
            ++notImages;
        else if (name.find("extents") != std::string::npos)
            ++small;
        else
            ++large;
    }
    const std::string photo = ReadFile(hostiletest::HostileFilePath("baseline-160x120.jpg"));
    WriteFile(tmp / "src/a/photo.jpg", photo);
    testsupport::MakeFolders(tmp / "dst");
    // An existing setup, whose error size (2500) keeps out the files that claim thousands of
    // pixels (a first start would take any size).
    WriteFile(tmp / "m.INI", "");

    const testsupport::ProgramRun run =
        testsupport::RunProgramWithin(kCli,
                                      {"copy", "--ini", tmp / "m.INI", "--set", "MoreImageTypes=1",
                                       "--set", "CopyImageSize=100", tmp / "src", tmp / "dst"},
                                      kSeconds);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "CopyListCount=1\nScanCount=" +
                           std::to_string(hostiletest::HostileFiles().size() + 1) +
                           "\nCopyCount=1\nNotCopiedCount=" + std::to_string(notImages) +
                           "\nOutOfSizeCount=" + std::to_string(small) + "\nErrorSizeCount=" +
                           std::to_string(large) + "\nSkipCount=0\nFailures=0\n");
    EXPECT_EQ(copiertest::FilesUnder(tmp / "dst"),
              (std::vector<std::string>{"00000/00000000.jpg"}));
    EXPECT_EQ(ReadFile(tmp / "dst/00000/00000000.jpg"), photo);
}
