// The reduced image maker over the shared corpus of real, odd and damaged JPEG and GIF files:
// no crash, no sanitizer report, and memory bounded, measured as the peak resident size of a
// child process that does the work.
#include "lister/core/fit_size.h"
#include "lister/core/reduced_image.h"
#include "shared/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lister;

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
        const shared::ProbeResult image = shared::ProbeImage(entry.path().string());
        if (image.kind == shared::NotAnImage)
            continue;
        ++images;
        for (const int32_t limit : {200, 1024}) {
            const FittedSize size = FitSize(image.width, image.height, limit, false);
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
