// The reduced image maker over the shared corpus of real, odd and damaged JPEG and GIF files:
// no crash, no sanitizer report, and memory bounded, measured as the peak resident size of a
// child process that does the work. The corpus's photographs stored under every Exif orientation
// come out upright.
#include "lister/core/fit_size.h"
#include "image/codec/orientation.h"
#include "lister/core/reduced_image.h"
#include "image/probe/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lister;
using namespace image;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakLimitKb = 1536L * 1024; // shadow memory and quarantine on top
#else
constexpr long kPeakLimitKb = 512L * 1024;
#endif

// Makes a reduced copy of every image at two limits; exits 0 and writes the counts to `report`.
[[noreturn]] void MakeAll(const std::string& corpus, const std::string& out,
                          const std::string& report) {
    ReducedImageMaker maker;
    int images = 0, made = 0, unusable = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file())
            continue;
        const image::ProbeResult image = image::ProbeImage(entry.path().string());
        if (image.kind == image::ImageKind::NotAnImage)
            continue;
        ++images;
        for (const int32_t limit : {200, 1024}) {
            const DisplayedSize shown = DisplayedSizeOf(image);
            const FittedSize size = FitSize(shown.width, shown.height, limit, false);
            const ReducedImageResult result = maker.MakeReducedImage(
                image.kind, entry.path().string(), size.width, size.height, out + "/reduced.jpg");
            made += result == ReducedImageResult::Made;
            unusable += result != ReducedImageResult::Made;
        }
    }
    FILE* file = std::fopen(report.c_str(), "w");
    if (file == nullptr)
        _exit(3);
    std::fprintf(file, "%d %d %d\n", images, made, unusable);
    std::fclose(file);
    _exit(0);
}

} // namespace

TEST(ReducedImageCorpus, EveryFileIsMadeOrSkippedWithinBoundedMemory) {
    const std::string corpus = testsupport::CorpusFolder();
    if (corpus.empty())
        GTEST_SKIP() << "the image corpus is not there";
    testsupport::TempFolder tmp;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        MakeAll(corpus, tmp.Path(), tmp / "report");
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    int images = 0, made = 0, unusable = 0;
    ASSERT_EQ(std::sscanf(testsupport::ReadFile(tmp / "report").c_str(), "%d %d %d", &images, &made,
                          &unusable),
              3);
    std::printf("images %d, reduced copies made %d, skipped %d, peak %ld KiB\n", images, made,
                unusable, usage.ru_maxrss);
    EXPECT_GT(images, 300);
    EXPECT_GT(made, images); // most images make both copies; damaged ones may make none
    EXPECT_LT(usage.ru_maxrss, kPeakLimitKb);
}

// One landscape and one portrait photograph, each stored under orientations 0 (no valid value)
// to 8 so that every one shows the same picture upright. Their reduced images must have the
// picture's shape and, turned by the maker, the same pixels as the one stored upright (a wrong
// turn differs by 60 to 80 per sample on these pictures, the coding by about 1).
TEST(ReducedImageCorpus, PhotographsOfEveryOrientationComeOutUpright) {
    const std::string corpus = testsupport::CorpusFolder();
    const std::string folder = corpus + "/exif-orientation-examples";
    if (corpus.empty() || !std::filesystem::is_directory(folder))
        GTEST_SKIP() << "the Exif orientation examples are not there";
    testsupport::TempFolder tmp;
    for (const std::string shape : {"Landscape", "Portrait"}) {
        const bool portrait = shape == "Portrait";
        RgbImage upright;
        // The one stored upright first, as the picture the others are compared with.
        for (const int value : {1, 0, 2, 3, 4, 5, 6, 7, 8}) {
            const std::string path = folder + "/" + shape + "_" + std::to_string(value) + ".jpg";
            SCOPED_TRACE(path);
            const image::ProbeResult image = image::ProbeImage(path);
            ASSERT_EQ(image.kind, image::ImageKind::Jpeg);
            EXPECT_EQ(image.orientation, value == 0 ? 1 : value);
            const DisplayedSize shown = DisplayedSizeOf(image);
            EXPECT_EQ(shown.width, portrait ? 1200 : 1800);
            EXPECT_EQ(shown.height, portrait ? 1800 : 1200);

            const FittedSize size = FitSize(shown.width, shown.height, 120, false);
            ReducedImageMaker maker;
            ASSERT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, path, size.width, size.height,
                                             tmp / "r.jpg"),
                      ReducedImageResult::Made);
            const RgbImage& made = maker.Preview();
            // 79 for the shorter side: the ratio of ten-thousandths truncates.
            ASSERT_EQ(made.width, portrait ? 79 : 120);
            ASSERT_EQ(made.height, portrait ? 120 : 79);
            if (value == 1) {
                upright = made;
                continue;
            }
            double difference = 0;
            for (std::size_t i = 0; i < made.pixels.size(); ++i)
                difference += std::abs(made.pixels[i] - upright.pixels[i]);
            EXPECT_LT(difference / static_cast<double>(made.pixels.size()), 6.0);
        }
    }
}
