// The image job over a folder mixing JPEG, GIF, PNG, WebP (still and animated), HEIC and AVIF:
// with MoreImageTypes off the copies and the copy list are exactly those of the JPEG and the GIF
// alone; with it on every kind is an image for the size rules, the copy and the copy list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <zlib.h>

#include "copier/core/copy_job.h"
#include "copier/core/file_check.h"
#include "copier/core/file_copy.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/six_kinds.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CheckVerdict;
using copier::CopyJob;
using copier::JobKind;
using copier::JobOutcome;
using copiertest::FilesUnder;
using testsupport::KindFixture;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// The HEIC fixture followed by a top-level "free" box, large enough that the job probes and
// digests it from the disk and streams its copy instead of reading it whole.
std::string LargeHeic() {
    constexpr std::size_t kPadding = copier::kWholeReadLimit + 4096;
    std::string bytes = ReadFile(testsupport::SixKindPath("heic-40x30.heic"));
    const auto boxSize = static_cast<uint32_t>(8 + kPadding);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((boxSize >> shift) & 0xFF);
    bytes += "free";
    bytes += std::string(kPadding, '\0');
    return bytes;
}

uint32_t Crc(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

struct CopyRun {
    TempFolder dir;
    copiertest::RecordingHost host;
    shared::TProfile profile;
    CopyJob job{host, profile};

    explicit CopyRun(bool moreImageTypes) {
        host.source = dir / "src";
        host.dest = dir / "dst";
        testsupport::MakeFolders(host.dest);
        host.saveAnswer = dir / "list.FLS";
        profile.SetFileName(dir / "mirvane.INI");
        job.LoadSettings();
        job.Settings().CopyImageSize = 10;
        job.Settings().MoreImageTypes = moreImageTypes;
    }
    void Run() {
        EXPECT_EQ(job.RunCopyJob(JobKind::ImageJob, false).outcome, JobOutcome::Completed);
        EXPECT_FALSE(host.failuresReported);
    }
    // Every copy with its bytes, by its path under the destination.
    std::map<std::string, std::string> Copies() const {
        std::map<std::string, std::string> copies;
        for (const std::string& file : FilesUnder(host.dest))
            copies[file] = ReadFile(host.dest + "/" + file);
        return copies;
    }
};

} // namespace

TEST(MoreImageTypes, OffTheOtherKindsAreNoImagesAndTheCopiesAreAsBefore) {
    CopyRun mixed(false);
    CopyRun plain(false);
    testsupport::PutSixKinds(mixed.host.source + "/a");
    WriteFile(mixed.host.source + "/a/heic-large-40x30.heic", LargeHeic());
    testsupport::PutSixKinds(plain.host.source + "/a", true);
    mixed.Run();
    plain.Run();

    EXPECT_EQ(mixed.Copies(), plain.Copies());
    EXPECT_EQ(mixed.Copies().size(), 2u);
    EXPECT_EQ(ReadFile(mixed.dir / "list.FLS"), ReadFile(plain.dir / "list.FLS"));
    // The AVIF is not even listed: the built-in excluded "avi" takes every extension it starts.
    EXPECT_EQ(mixed.job.Counters().ScanCount, 7);
    EXPECT_EQ(mixed.job.Counters().NotCopiedCount, 5);
    EXPECT_EQ(mixed.job.Counters().CopyCount, 2);
    EXPECT_EQ(mixed.job.Settings().RenameNumber, plain.job.Settings().RenameNumber);
}

// The size rules on each kind's own pixel size, from the bytes read whole and from the disk.
// Needs the PNG, WebP and HEIF readers of the probe for the setting on.
TEST(MoreImageTypes, TheSizeRulesSeeEachKindsPixelSize) {
    TempFolder dir;
    testsupport::PutSixKinds(dir / "a");
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    settings.CopyImageSize = 30;
    settings.ErrorSizeX = 60;
    const std::map<std::string, CheckVerdict> expected = {
        {"avif-24x32.avif", CheckVerdict::OutOfSize},
        {"gif-72x54.gif", CheckVerdict::ErrorSize},
        {"heic-40x30.heic", CheckVerdict::Digested},
        {"jpeg-80x60.jpg", CheckVerdict::ErrorSize},
        {"png-64x48.png", CheckVerdict::ErrorSize},
        {"webp-56x42.webp", CheckVerdict::Digested},
        {"webp-animated-36x48.webp", CheckVerdict::Digested},
    };
    for (const bool more : {false, true}) {
        settings.MoreImageTypes = more;
        for (const KindFixture& f : testsupport::SixKindFixtures()) {
            SCOPED_TRACE(std::string(f.name) + (more ? " on" : " off"));
            const bool image = more || f.kind <= 2;
            const auto check = copier::CheckFile(dir / ("a/" + std::string(f.name)),
                                                 JobKind::ImageJob, settings, crc);
            EXPECT_EQ(check.verdict, image ? expected.at(f.name) : CheckVerdict::NotImage);
            EXPECT_EQ(check.width, image ? f.width : 0);
            EXPECT_EQ(check.height, image ? f.height : 0);
        }
    }
    WriteFile(dir / "a/large.heic", LargeHeic());
    for (const bool more : {false, true}) {
        settings.MoreImageTypes = more;
        const auto check =
            copier::CheckFile(dir / "a/large.heic", JobKind::ImageJob, settings, crc);
        EXPECT_FALSE(check.whole);
        EXPECT_EQ(check.verdict, more ? CheckVerdict::Digested : CheckVerdict::NotImage) << more;
        EXPECT_EQ(check.width, more ? 40 : 0);
    }
}

// Needs the PNG, WebP and HEIF readers of the probe.
TEST(MoreImageTypes, OnEveryKindIsCopiedRenamedAndListedWithItsPixelSizeOnce) {
    // With the built-in excluded extensions: their "avi" does not keep the AVIF out.
    CopyRun run(true);
    testsupport::PutSixKinds(run.host.source + "/a");
    const std::string large = LargeHeic();
    WriteFile(run.host.source + "/a/heic-large-40x30.heic", large);
    run.Run();

    EXPECT_EQ(run.job.Counters().CopyCount, 8);
    EXPECT_EQ(run.job.Counters().NotCopiedCount, 0);
    EXPECT_EQ(FilesUnder(run.host.dest),
              (std::vector<std::string>{"00000/00000000.avif", "00000/00000001.gif",
                                        "00000/00000002.heic", "00000/00000003.heic",
                                        "00000/00000004.jpg", "00000/00000005.png",
                                        "00000/00000006.webp", "00000/00000007.webp"}));
    // The copy list holds each file by its CRC, size and the pixel size of its kind; the large
    // one was streamed, and its copy's own probe gave the same key.
    EXPECT_EQ(run.job.List().Count(), 8u);
    for (const KindFixture& f : testsupport::SixKindFixtures()) {
        const std::string bytes = ReadFile(testsupport::SixKindPath(f.name));
        EXPECT_TRUE(run.job.FindInCopyList(
            {Crc(bytes), static_cast<uint32_t>(bytes.size()), f.width, f.height}))
            << f.name;
    }
    EXPECT_TRUE(run.job.FindInCopyList({Crc(large), static_cast<uint32_t>(large.size()), 40, 30}));
    EXPECT_EQ(ReadFile(run.host.dest + "/00000/00000003.heic"), large);

    // A second run knows every one of them.
    run.Run();
    EXPECT_EQ(run.job.Counters().SkipCount, 8);
    EXPECT_EQ(run.job.Counters().CopyCount, 0);
    EXPECT_EQ(FilesUnder(run.host.dest).size(), 8u);
}
