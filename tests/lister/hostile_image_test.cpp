// The reduced image maker against hostile sources (made by fixtures/make_hostile_fixtures.py):
// each is refused, or drawn from the little of it that shows, with the work the decoders report
// bounded; and an abort check stops a decode at any of its test points.
#include "image/codec/decode_limits.h"
#include "image/codec/gif_decode.h"
#include "image/codec/jpeg_decode.h"
#include "lister/core/reduced_image.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/jpeg_inspect.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <jpeglib.h>

using namespace lister;
using namespace image;
using listertest::FixturePath;
using testsupport::Exists;
using testsupport::TempFolder;

namespace {

RgbImage White(int32_t width, int32_t height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    return image;
}

// A flat grey picture written with arithmetic coding, progressive or not, as a real encoder
// writes it: a few hundred bytes for millions of pixels.
void WriteFlatArithmeticJpeg(const std::string& path, int32_t width, int32_t height,
                             bool progressive) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.arith_code = TRUE;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3, 90);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

} // namespace

TEST(HostileImage, RefusedOrDrawnFromWhatShowsWithBoundedWork) {
    enum class Outcome { Refused, Made };
    struct Case {
        const char* fixture;
        ImageKind kind;
        int32_t width, height; // the reduced size asked for
        Outcome outcome;
        uint64_t maxBlockDecodes; // JPEG blocks decoded over all scans
        uint64_t maxBlocksHeld;   // JPEG coefficient blocks held
        uint64_t maxGifPixels;    // GIF pixels decoded
    };
    // The budget of block decodes a file of this many bytes is allowed.
    const auto budget = [](const char* fixture) {
        return kFreeJpegBlockDecodes +
               kJpegBlockDecodesPerByte * std::filesystem::file_size(FixturePath(fixture));
    };
    const char* hufScans = "jpeg-progressive-5000-dc-scans-never-complete.jpg";
    const char* arithScans = "jpeg-arithmetic-5000-dc-scans-never-complete.jpg";
    const Case cases[] = {
        // 5000 scans of one byte, each over 262144 blocks: 1.3 billion block decodes, read
        // through jpeg_consume_input at 1/8 scale. Stopped within the file's budget.
        {hufScans, ImageKind::Jpeg, 200, 150, Outcome::Refused, budget(hufScans), 262144, 0},
        {hufScans, ImageKind::Jpeg, 1000, 1000, Outcome::Refused, budget(hufScans), 262144,
         0}, // full decode
        {arithScans, ImageKind::Jpeg, 200, 150, Outcome::Refused, budget(arithScans), 262144, 0},
        {arithScans, ImageKind::Jpeg, 1000, 1000, Outcome::Refused, budget(arithScans), 262144, 0},
        // 786 MB of coefficients from 106 bytes: refused before anything is held or decoded.
        {"jpeg-arithmetic-progressive-16000x16384-tiny.jpg", ImageKind::Jpeg, 200, 205,
         Outcome::Refused, 0, 0, 0},
        // The probe reads 300 x 300, the decoder's frame is 2000 x 2000: refused unread.
        {"jpeg-sof10-2000x2000-probed-as-sof0-300x300.jpg", ImageKind::Jpeg, 150, 150,
         Outcome::Refused, 0, 0, 0},
        // One row of the 65535 x 65535 frame shows on the 1 x 1 screen: that row is decoded.
        {"gif-frame-65535x65535-on-1x1-screen.gif", ImageKind::Gif, 1, 1, Outcome::Made, 0, 0,
         65535},
        // Interlaced, the second row of the screen is the frame's 32769th row in the file.
        {"gif-interlaced-frame-65535x65535-on-1x2-screen.gif", ImageKind::Gif, 1, 2,
         Outcome::Refused, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        ReducedImageMaker maker;
        const ReducedImageResult result = maker.MakeReducedImage(
            c.kind, FixturePath(c.fixture), c.width, c.height, tmp / "out.jpg");
        const DecodeWork& work = maker.LastDecode();
        EXPECT_FALSE(work.aborted) << c.fixture;
        EXPECT_LE(work.scans, kMaxJpegScans) << c.fixture;
        EXPECT_LE(work.blockDecodes, c.maxBlockDecodes) << c.fixture;
        EXPECT_LE(work.blocksHeld, c.maxBlocksHeld) << c.fixture;
        EXPECT_LE(work.pixelsDecoded, c.maxGifPixels) << c.fixture;
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(result, ReducedImageResult::SourceUnusable) << c.fixture;
            EXPECT_FALSE(Exists(tmp / "out.jpg")) << c.fixture;
        } else {
            ASSERT_EQ(result, ReducedImageResult::Made) << c.fixture;
            EXPECT_EQ(work.pixelsDecoded, c.maxGifPixels) << c.fixture;
            const uint8_t* p = maker.Preview().Row(0);
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{255, 0, 0}))
                << c.fixture;
        }
    }
}

TEST(HostileImage, PixelsDrawnAreBoundedByTheFileSize) {
    // Pictures of zeros as large as PNG's deflate, GIF's LZW and an empty WebP canvas make them:
    // drawing them whole took seconds and (the interlaced PNG's even rows) hundreds of megabytes.
    // Beyond what their bytes pay for, they are refused before a pixel is decoded or held; flat
    // pictures of ordinary size are drawn whatever their size in bytes.
    enum class Outcome { Refused, Made };
    struct Case {
        const char* fixture;
        ImageKind kind;
        Outcome outcome;
        uint64_t pixelsDecoded;
    };
    const Case cases[] = {
        {"png-interlaced-grey16-8192x8192-zeros.png", ImageKind::Png, Outcome::Refused, 0},
        {"png-grey-16384x4096-zeros.png", ImageKind::Png, Outcome::Refused, 0},
        {"gif-65535x1024-one-colour.gif", ImageKind::Gif, Outcome::Refused, 0},
        {"webp-animated-1x1-frame-on-16383x16383-canvas.webp", ImageKind::Webp, Outcome::Refused,
         0},
        {"png-grey-4096x4096-zeros.png", ImageKind::Png, Outcome::Made, 4096 * 4096},
        {"gif-4096x4096-one-colour.gif", ImageKind::Gif, Outcome::Made, 4096 * 4096},
    };
    for (const Case& c : cases) {
        const uint64_t bytes = std::filesystem::file_size(FixturePath(c.fixture));
        ASSERT_LT(bytes, 200'000u) << c.fixture;
        TempFolder tmp;
        ReducedImageMaker maker;
        const ReducedImageResult result =
            maker.MakeReducedImage(c.kind, FixturePath(c.fixture), 200, 150, tmp / "out.jpg");
        const DecodeWork& work = maker.LastDecode();
        EXPECT_FALSE(work.aborted) << c.fixture;
        EXPECT_EQ(work.pixelsDecoded, c.pixelsDecoded) << c.fixture;
        EXPECT_LE(work.pixelsDecoded, PixelsDrawnBudget(bytes)) << c.fixture;
        EXPECT_EQ(work.pictureBytes, 0u) << c.fixture; // no interlaced rows held
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(result, ReducedImageResult::SourceUnusable) << c.fixture;
            EXPECT_FALSE(Exists(tmp / "out.jpg")) << c.fixture;
        } else {
            ASSERT_EQ(result, ReducedImageResult::Made) << c.fixture;
            EXPECT_TRUE(Exists(tmp / "out.jpg")) << c.fixture;
        }
    }
}

TEST(HostileImage, AFrameOfAnotherSizeThanProbedIsTheOnlyReasonTheSof10FileIsRefused) {
    // Decoded without the probe's size, the same file draws (the frame is an ordinary one).
    RgbImage target = White(150, 150);
    DecodeWatch watch;
    EXPECT_TRUE(DrawJpegFile(FixturePath("jpeg-sof10-2000x2000-probed-as-sof0-300x300.jpg"), target,
                             watch));
    EXPECT_EQ(watch.work.scans, 1);
    EXPECT_FALSE(DrawJpegFile(FixturePath("jpeg-sof10-2000x2000-probed-as-sof0-300x300.jpg"),
                              target, watch, 300, 300));
}

TEST(HostileImage, RealArithmeticFilesOfFlatPicturesAreNotRefused) {
    // A flat 4000 x 3000 picture takes a few hundred bytes with arithmetic coding, far less
    // than a bit per block; the bounds let such pictures through by their free part.
    for (const bool progressive : {false, true}) {
        TempFolder tmp;
        WriteFlatArithmeticJpeg(tmp / "flat.jpg", 4000, 3000, progressive);
        ASSERT_LT(std::filesystem::file_size(tmp / "flat.jpg"), 1000u) << progressive;
        for (const auto& [w, h] : {std::pair{200, 150}, {1000, 750}}) { // DC only, and 2/8
            ReducedImageMaker maker;
            ASSERT_EQ(
                maker.MakeReducedImage(ImageKind::Jpeg, tmp / "flat.jpg", w, h, tmp / "out.jpg"),
                ReducedImageResult::Made)
                << progressive << " " << w;
            const uint8_t* p = maker.Preview().Row(h / 2) + w / 2 * 3;
            EXPECT_NEAR(p[0], 90, 3) << progressive;
            // 4000 x 3000 in 4:2:0: 500 x 375 luma blocks, 250 x 188 of each chroma.
            EXPECT_EQ(maker.LastDecode().blocksHeld, progressive ? 281500u : 0u);
        }
    }
}

TEST(HostileImage, AnAbortStopsADecodeAtEachOfItsTestPoints) {
    // Every test point asks the check (no poll interval); the check says stop at its n-th call.
    // A progressive file at 1/8 scale goes through the header, the scans read by
    // jpeg_consume_input and the rows; the interlaced GIF through its rows.
    struct Source {
        const char* fixture;
        bool jpeg;
        int32_t width, height;
    };
    const Source sources[] = {
        {"progressive-from-baseline-160x120.jpg", true, 20, 15},
        {"progressive-from-baseline-160x120.jpg", true, 160, 120},
        {"gif-interlaced-120x90.gif", false, 60, 45},
    };
    for (const Source& s : sources) {
        int calls = 0;
        int stopAt = 0; // 0: never
        const AbortCheck check = [&] { return ++calls == stopAt; };
        const auto draw = [&] {
            RgbImage target = White(s.width, s.height);
            DecodeWatch watch(&check, std::chrono::milliseconds(0));
            const bool drawn = s.jpeg ? DrawJpegFile(FixturePath(s.fixture), target, watch)
                                      : DrawGifFile(FixturePath(s.fixture), target, watch);
            EXPECT_EQ(watch.work.aborted, !drawn) << s.fixture;
            return drawn;
        };
        ASSERT_TRUE(draw()) << s.fixture;
        const int points = calls;
        ASSERT_GT(points, 3) << s.fixture;
        for (stopAt = 1; stopAt <= points; ++stopAt) {
            calls = 0;
            EXPECT_FALSE(draw()) << s.fixture << " stopped at " << stopAt;
            EXPECT_EQ(calls, stopAt) << s.fixture << ": the decode went on after the abort";
        }
    }
}

TEST(HostileImage, AnAbortedReducedImageWritesNothingAndKeepsThePreview) {
    TempFolder tmp;
    ReducedImageMaker maker;
    ASSERT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath("baseline-160x120.jpg"), 40, 30,
                                     tmp / "before.jpg"),
              ReducedImageResult::Made);
    bool abort = true;
    maker.SetAbortCheck([&] { return abort; });
    for (const auto& [kind, fixture] : {std::pair{ImageKind::Jpeg, "progressive-160x120.jpg"},
                                        {ImageKind::Gif, "gif-interlaced-120x90.gif"}}) {
        EXPECT_EQ(maker.MakeReducedImage(kind, FixturePath(fixture), 80, 60, tmp / "out.jpg"),
                  ReducedImageResult::Aborted)
            << fixture;
        EXPECT_TRUE(maker.LastDecode().aborted) << fixture;
        EXPECT_FALSE(Exists(tmp / "out.jpg")) << fixture;
        EXPECT_EQ(maker.Preview().width, 40) << fixture;
    }
    abort = false;
    EXPECT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath("progressive-160x120.jpg"), 80,
                                     60, tmp / "out.jpg"),
              ReducedImageResult::Made);
}
