// ondrel-cli with reduced images and the other image kinds on, over a folder of hostile files and
// one real picture: the run goes past every hostile file (each a reduced image not made, named),
// makes the picture's reduced image and writes the page. How long each file takes and how much
// memory it costs is measured by bench/lister/hostile_bench.sh, not here.
#include "tests/lister/hostile_files.h"
#include "tests/lister/image_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using hostiletest::HostileFile;
using hostiletest::HostileFilePath;
using testsupport::Count;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

const std::string kCli = std::string(PROJECT_BINARY_DIR) + "/lister/cli/ondrel-cli";
// Far beyond what a run of these files takes, even under the sanitizers on a busy machine: the
// limit is there so that a run that never ends fails instead of hanging the test.
constexpr int kSeconds = 300;

} // namespace

TEST(OndrelCliHostileFiles, TheRunGoesPastEveryHostileFileAndMakesTheRealPicture) {
    TempFolder tmp;
    std::vector<HostileFile> files = hostiletest::HostileFiles();
    for (const HostileFile& file : files)
        WriteFile(tmp / (std::string("album/") + file.name), ReadFile(HostileFilePath(file.name)));
    WriteFile(tmp / "album/photo.jpg", listertest::Fixture("baseline-160x120.jpg"));

    const testsupport::ProgramRun run =
        testsupport::RunProgramWithin(kCli,
                                      {"--ini", tmp / "o.INI", "--set", "MakeSmallImage=1", "--set",
                                       "MoreImageTypes=1", tmp / "album"},
                                      kSeconds);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;

    // The page lists in name order, and the messages come in the page's order.
    std::sort(files.begin(), files.end(), [](const HostileFile& a, const HostileFile& b) {
        return std::string(a.name) < b.name;
    });
    std::string expected;
    for (const HostileFile& file : files)
        if (file.listed)
            expected += "ondrel-cli: reduced image not made, the source image could not be read: " +
                        tmp.Path() + "/" + file.name + "\n";
    EXPECT_EQ(run.err, expected);

    const std::string page = ReadFile(tmp / "album/index.html");
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.why);
        EXPECT_EQ(Count(page, std::string("href=\"") + file.name + "\""), file.listed ? 1 : 0)
            << file.name;
        EXPECT_FALSE(testsupport::Exists(tmp / file.name)) << file.name;
    }
    EXPECT_EQ(Count(page, "href=\"photo.jpg\""), 1);
    const std::string reduced = ReadFile(tmp / "photo.jpg");
    ASSERT_GE(reduced.size(), 4u);
    EXPECT_EQ(reduced.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(reduced.substr(reduced.size() - 2), "\xFF\xD9");
}
