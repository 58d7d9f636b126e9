// The reduced image maker: the files it writes (size, quality 75 tables, 4:2:0, JFIF, baseline),
// colours of each kind of source, GIF transparency, the sources and targets it must refuse, and a
// panorama larger than any picture the decoders hold.
#include "image/codec/decode_limits.h"
#include "image/codec/jpeg_encode.h"
#include "image/codec/resample.h"
#include "lister/core/reduced_image.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/jpeg_inspect.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>
#include <vector>

using namespace lister;
using namespace image;
using listertest::FixturePath;
using listertest::InspectJpeg;
using listertest::JpegFacts;
using listertest::Solid;
using testsupport::Exists;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// A picture with a left-to-right ramp in red and a top-to-bottom ramp in blue.
RgbImage Ramp(int32_t width, int32_t height) {
    // Pixels are appended row by row from the top as R, G, B, which is the order the picture is
    // stored in. Green stays at 128.
    RgbImage image;
    image.width = width;
    image.height = height;
    // Dividing by width - 1 and height - 1 makes the last column and row reach exactly 255, so
    // both sides must be at least 2. For width 1600, x = 1599 gives 255 and x = 800 gives 127.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(),
                                {static_cast<uint8_t>(x * 255 / (width - 1)), 128,
                                 static_cast<uint8_t>(y * 255 / (height - 1))});
    return image;
}

// The tolerance of 24 per channel absorbs JPEG loss and the small step of a ramp between its edge
// and the point checked. The checks don't stop the test, so one run reports every channel that is
// off.
void ExpectColour(JpegFacts& facts, int x, int y, int r, int g, int b, const std::string& what) {
    const unsigned char* p = facts.Pixel(x, y);
    EXPECT_NEAR(p[0], r, 24) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 24) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 24) << what << " at " << x << "," << y;
}

} // namespace

TEST(ReducedImage, WritesTheTargetSizeAsDefaultJpegAtQuality75) {
    TempFolder tmp;
    // Saving the source at quality 95 keeps its own loss small, so a wrong colour later points at
    // the reduction. The source is exactly eight times the target on both sides.
    ASSERT_TRUE(SaveJpegFile(Ramp(1600, 1200), 95, tmp / "big.jpg"));
    ReducedImageMaker maker;
    ASSERT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, tmp / "big.jpg", 200, 150, tmp / "small.jpg"),
              ReducedImageResult::Made);
    JpegFacts facts = InspectJpeg(tmp / "small.jpg");
    ASSERT_TRUE(facts.ok);
    EXPECT_EQ(facts.width, 200);
    EXPECT_EQ(facts.height, 150);
    EXPECT_TRUE(facts.jfif);
    EXPECT_FALSE(facts.progressive);
    EXPECT_EQ(facts.components, 3);
    // Luma sampled 2x2 against chroma 1x1 is what 4:2:0 means in the frame header.
    EXPECT_EQ(facts.lumaH, 2);
    EXPECT_EQ(facts.lumaV, 2);
    EXPECT_EQ(facts.chromaH, 1);
    EXPECT_EQ(facts.chromaV, 1);
    // Quality isn't stored in a JPEG, so it is checked through the quantisation tables. Another
    // quality would scale their entries and the comparison would fail.
    EXPECT_EQ(facts.luminanceTable, listertest::StandardTable(true, 75));
    EXPECT_EQ(facts.chrominanceTable, listertest::StandardTable(false, 75));
    // The picture itself: corners of the ramp.
    ExpectColour(facts, 2, 2, 0, 128, 0, "ramp");
    ExpectColour(facts, 197, 2, 255, 128, 0, "ramp");
    ExpectColour(facts, 2, 147, 0, 128, 255, "ramp");
    ExpectColour(facts, 100, 75, 128, 128, 128, "ramp");
    EXPECT_EQ(maker.Preview().width, 200);
    EXPECT_EQ(maker.Preview().height, 150);
}

TEST(ReducedImage, EachKindOfSourceComesOutInItsColours) {
    struct Case {
        const char* fixture;
        ImageKind kind;
        int32_t width, height;
        int top[3];    // colour near the top left
        int bottom[3]; // colour near the bottom right
    };
    // Sizes are taken as given and needn't keep the proportions exactly: 160x120 at width 50 would
    // be 37.5 high, and 37 is asked for. The same GIF runs twice, once halved and once enlarged. A
    // JPEG cut short still counts as made, unlike the cut GIF in the test of refused sources.
    const Case cases[] = {
        {"baseline-160x120.jpg", ImageKind::Jpeg, 80, 60, {255, 0, 0}, {0, 0, 255}},
        {"progressive-160x120.jpg", ImageKind::Jpeg, 80, 60, {255, 0, 0}, {0, 0, 255}},
        {"grey-160x120.jpg", ImageKind::Jpeg, 50, 37, {255, 255, 255}, {0, 0, 0}},
        {"cmyk-adobe-cyan-64x48.jpg", ImageKind::Jpeg, 32, 24, {0, 255, 255}, {0, 255, 255}},
        {"gif-interlaced-120x90.gif", ImageKind::Gif, 60, 45, {255, 255, 0}, {0, 0, 255}},
        {"gif-interlaced-120x90.gif",
         ImageKind::Gif,
         200,
         150,
         {255, 255, 0},
         {0, 0, 255}},                                                                 // zoomed
        {"jpeg-truncated.jpg", ImageKind::Jpeg, 80, 60, {255, 0, 0}, {128, 128, 128}}, // the rest
                                                                                       // is grey
    };
    // Each case gets its own folder and maker, so no file or preview from an earlier case can make
    // a later one pass.
    for (const Case& c : cases) {
        TempFolder tmp;
        ReducedImageMaker maker;
        ASSERT_EQ(maker.MakeReducedImage(c.kind, FixturePath(c.fixture), c.width, c.height,
                                         tmp / "out.jpg"),
                  ReducedImageResult::Made)
            << c.fixture;
        JpegFacts facts = InspectJpeg(tmp / "out.jpg");
        ASSERT_TRUE(facts.ok) << c.fixture;
        EXPECT_EQ(facts.width, c.width) << c.fixture;
        EXPECT_EQ(facts.height, c.height) << c.fixture;
        // The points are one pixel in from two opposite corners, (1,1) and, for 80x60, (78,58). A
        // picture drawn upside down or mirrored both ways would swap the colours wherever top and
        // bottom differ.
        ExpectColour(facts, 1, 1, c.top[0], c.top[1], c.top[2], c.fixture);
        ExpectColour(facts, c.width - 2, c.height - 2, c.bottom[0], c.bottom[1], c.bottom[2],
                     c.fixture);
    }
}

TEST(ReducedImage, ProgressiveFilesGiveTheSamePictureAsBaselineAtEveryScale) {
    // The progressive fixture holds the baseline fixture's coefficients in progressive order.
    // At 1/8 scale the progressive file is read only up to its last DC scan; the result must
    // still equal a full decode. 20x15 is decoded at 1/8, 40x30 at 2/8, 160x120 at 8/8.
    for (const auto& [w, h] : {std::pair{20, 15}, {19, 14}, {40, 30}, {160, 120}, {7, 5}}) {
        TempFolder tmp;
        // Two makers keep the previews apart, so both can be compared after the second decode.
        ReducedImageMaker baseline, progressive;
        ASSERT_EQ(baseline.MakeReducedImage(ImageKind::Jpeg, FixturePath("baseline-160x120.jpg"), w,
                                            h, tmp / "b.jpg"),
                  ReducedImageResult::Made);
        ASSERT_EQ(progressive.MakeReducedImage(ImageKind::Jpeg,
                                               FixturePath("progressive-from-baseline-160x120.jpg"),
                                               w, h, tmp / "p.jpg"),
                  ReducedImageResult::Made);
        // The comparison is exact, with no tolerance, because both files hold the same
        // coefficients. It uses the previews, so the output's own JPEG encoding plays no part.
        EXPECT_EQ(baseline.Preview().pixels, progressive.Preview().pixels) << w << "x" << h;
    }
}

TEST(ReducedImage, GifTransparencyShowsWhiteWhateverWasDrawnBefore) {
    TempFolder tmp;
    // The blue picture has the same 120x90 size as the GIF that follows in the same maker. If
    // transparent pixels were simply skipped, blue would show through in the corner.
    ASSERT_TRUE(SaveJpegFile(Solid(120, 90, 0, 0, 255), 95, tmp / "blue.jpg"));
    ReducedImageMaker maker;
    ASSERT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, tmp / "blue.jpg", 120, 90, tmp / "first.jpg"),
              ReducedImageResult::Made);
    ASSERT_EQ(maker.MakeReducedImage(ImageKind::Gif,
                                     FixturePath("gif-transparent-corner-120x90.gif"), 120, 90,
                                     tmp / "corner.gif"),
              ReducedImageResult::Made);
    JpegFacts facts = InspectJpeg(tmp / "corner.gif"); // JPEG data under the GIF's name
    ASSERT_TRUE(facts.ok);
    ExpectColour(facts, 10, 10, 255, 255, 255, "transparent corner after a blue picture");
    ExpectColour(facts, 100, 70, 255, 0, 0, "opaque part");

    // With nothing drawn before, the corner is the same white.
    ReducedImageMaker fresh;
    // The target is half the earlier size, so the points are moved to match: (4,4) falls near
    // (8,8) of the source and (50,35) near (100,70).
    ASSERT_EQ(fresh.MakeReducedImage(ImageKind::Gif,
                                     FixturePath("gif-transparent-corner-120x90.gif"), 60, 45,
                                     tmp / "fresh.gif"),
              ReducedImageResult::Made);
    JpegFacts white = InspectJpeg(tmp / "fresh.gif");
    ASSERT_TRUE(white.ok);
    ExpectColour(white, 4, 4, 255, 255, 255, "transparent corner on a new preview");
    ExpectColour(white, 50, 35, 255, 0, 0, "opaque part");
}

TEST(ReducedImage, SourcesThatCannotBeDecodedMakeNothing) {
    // The sources fail in different ways: data cut short, an unsupported precision, huge sizes
    // declared in a header, and a missing file. For the last one, 16000 x 16000 luma samples plus
    // half as many for chroma are 384 million coefficients, and at 2 bytes each that makes 768 MB.
    const char* fixtures[] = {
        "gif-truncated.gif",
        "jpeg-12bit-precision.jpg",
        "jpeg-header-65535x65535.jpg",
        "jpeg-progressive-444-16000x16000.jpg",
        "gif-screen-65535x65535.gif",
        "no-such-file.jpg",
        "jpeg-progressive-420-16000x16000-tiny.jpg", // 768 MB of coefficients from 1 kB
    };
    for (const char* fixture : fixtures) {
        TempFolder tmp;
        ReducedImageMaker maker;
        // A good 40x30 picture comes first, so that the preview has something to keep. Its width
        // differs from the 200 asked for next, which shows whether the failed call touched it.
        ASSERT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath("baseline-160x120.jpg"), 40,
                                         30, tmp / "before.jpg"),
                  ReducedImageResult::Made);
        const std::string name(fixture);
        // The last three letters of the name choose the decoder, so a fixture added here must end
        // in gif to be read as one. Anything else, such as no-such-file.jpg, is treated as a JPEG.
        const ImageKind kind =
            name.substr(name.size() - 3) == "gif" ? ImageKind::Gif : ImageKind::Jpeg;
        EXPECT_EQ(maker.MakeReducedImage(kind, FixturePath(fixture), 200, 150, tmp / "out.jpg"),
                  ReducedImageResult::SourceUnusable)
            << fixture;
        EXPECT_FALSE(Exists(tmp / "out.jpg")) << fixture;
        EXPECT_EQ(maker.Preview().width, 40) << fixture; // the preview keeps the last picture
        // The wrong decoder for the data is a failure too, never a crash.
        EXPECT_EQ(maker.MakeReducedImage(kind == ImageKind::Gif ? ImageKind::Jpeg : ImageKind::Gif,
                                         FixturePath(fixture), 20, 20, tmp / "x.jpg"),
                  ReducedImageResult::SourceUnusable)
            << fixture;
    }
}

TEST(ReducedImage, SizesThatCannotBeMadeAreSkipped) {
    TempFolder tmp;
    // The two negative sides multiply to a positive 30000, so a check of the area alone would let
    // them through. 70000 is more than the 16-bit size fields of a JPEG can hold. 60000 fits on
    // each side, but the area of 3.6 billion pixels is beyond a signed 32-bit number.
    const std::pair<int64_t, int64_t> sizes[] = {{0, 10},     {10, 0},     {-200, -150},
                                                 {70000, 10}, {10, 70000}, {60000, 60000}};
    for (const auto& [w, h] : sizes) {
        ReducedImageMaker maker;
        EXPECT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath("baseline-160x120.jpg"), w, h,
                                         tmp / "out.jpg"),
                  ReducedImageResult::SizeUnusable)
            << w << "x" << h;
        EXPECT_FALSE(Exists(tmp / "out.jpg"));
    }
}

TEST(ReducedImage, UnwritableTargetsFailWithoutLeftoversAndExistingFilesAreReplaced) {
    TempFolder tmp;
    // A plain file stands where the target's parent folder should be, so nothing can be created
    // below it.
    WriteFile(tmp / "plain", "a file, not a folder");
    ReducedImageMaker maker;
    EXPECT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath("baseline-160x120.jpg"), 40, 30,
                                     tmp / "plain/out.jpg"),
              ReducedImageResult::SaveFailed);
    // Here the target name itself is taken by a folder, which a file can't replace. The same maker
    // goes on to the next save, so a failed one must not spoil it.
    testsupport::MakeFolders(tmp / "folder.jpg");
    EXPECT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath("baseline-160x120.jpg"), 40, 30,
                                     tmp / "folder.jpg"),
              ReducedImageResult::SaveFailed);
    WriteFile(tmp / "old.jpg", "old contents");
    EXPECT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath("baseline-160x120.jpg"), 40, 30,
                                     tmp / "old.jpg"),
              ReducedImageResult::Made);
    // A width of 40 proves that the old text was replaced by a readable JPEG.
    EXPECT_EQ(InspectJpeg(tmp / "old.jpg").width, 40);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no set order, so the names are sorted before
    // comparing. The whole list must match, so a temporary file left by either failed save would
    // show up here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.jpg", "old.jpg", "plain"}));
}

TEST(Resampler, KeepsFlatColoursAndSharpEdgesAtAnySize) {
    // Every source is drawn to every target, which covers shrinking, enlarging (17x5 to 200x150),
    // equal sizes and a single pixel on either side.
    const std::pair<int32_t, int32_t> sizes[] = {{333, 217}, {64, 48}, {17, 5}, {1, 1}};
    const std::pair<int32_t, int32_t> targets[] = {{50, 31}, {64, 48}, {200, 150}, {1, 1}, {7, 3}};
    for (const auto& [sw, sh] : sizes) {
        for (const auto& [tw, th] : targets) {
            // Left half black, right half white, as rows of RGB.
            std::vector<uint8_t> row(static_cast<std::size_t>(sw) * 3);
            // With an odd width the extra column is white: 333 gives 166 black and 167 white. A
            // source one pixel wide is all white, since 1 / 2 is 0.
            for (int32_t x = 0; x < sw; ++x)
                std::fill_n(&row[static_cast<std::size_t>(x) * 3], 3,
                            static_cast<uint8_t>(x < sw / 2 ? 0 : 255));
            // The targets start as 1, 2, 3, a colour in neither source, so a pixel the resampler
            // never writes is noticed.
            RgbImage flat = Solid(tw, th, 1, 2, 3);
            RgbImage halves = Solid(tw, th, 1, 2, 3);
            const RgbImage grey = Solid(sw, 1, 77, 150, 200);
            {
                // The inner block ends both resamplers before their targets are read. The flat
                // source is one row high and is passed again for every y.
                Resampler flatDraw(sw, sh, flat);
                Resampler halvesDraw(sw, sh, halves);
                for (int32_t y = sh - 1; y >= 0; --y) { // any row order
                    flatDraw.AddRow(y, grey.Row(0));
                    halvesDraw.AddRow(y, row.data());
                }
            }
            for (int32_t y = 0; y < th; ++y)
                for (int32_t x = 0; x < tw; ++x) {
                    const uint8_t* p = flat.Row(y) + x * 3;
                    ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}),
                              (std::array<int, 3>{77, 150, 200}))
                        << sw << "x" << sh << " to " << tw << "x" << th;
                }
            // With a single column on either side there is no separate black and white edge to
            // look at. Otherwise the outermost target pixels lie wholly inside one half: from 17
            // to 7, the first covers about columns 0 to 2.4, and black ends at 8. They must be
            // exactly 0 and 255, without overshoot or blending.
            if (sw >= 4 && tw >= 4) {
                EXPECT_EQ(halves.Row(th / 2)[0], 0) << sw << " to " << tw;
                EXPECT_EQ(halves.Row(th / 2)[(tw - 1) * 3], 255) << sw << " to " << tw;
            }
        }
    }
}

// A JPEG larger than any picture the decoders hold (a 300-megapixel panorama) is drawn from its
// picture decoded at a small DCT scale: the reduced image is made, in the right colours, and what
// was decoded is bounded by the reduced size, not by the source.
namespace {

// Writes a baseline 4:2:0 JPEG row by row, never holding the picture: every row is the same,
// red on the left half and blue on the right, so the file stays a few megabytes.
void WriteRedBluePanorama(const std::string& path, int32_t width, int32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An ASSERT can only be used in a function returning void, and it leaves just this function.
    // The caller carries on and then fails at its own check of the result.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the compressor is created, because creation itself
    // may report through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    // The colour space must be set before jpeg_set_defaults, which derives the file's YCbCr and
    // 4:2:0 layout from it. The quality call has to follow, or the defaults would overwrite it.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One row of 20000 pixels takes 60000 bytes, where the whole picture would need 900 MB.
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int32_t x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        row[x * 3] = left ? 255 : 0;
        row[x * 3 + 1] = 0;
        row[x * 3 + 2] = left ? 0 : 255;
    }
    // The library advances next_scanline with each row written, so the loop needs no counter. All
    // rows must be in before jpeg_finish_compress, which writes out the end of the file and so
    // must run before fclose.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

} // namespace

TEST(Panorama, A300MegapixelJpegIsReducedFromItsPictureDecodedAtOneEighth) {
    constexpr int32_t kWidth = 20000, kHeight = 15000; // 300 MP, beyond kMaxSourcePixels
    // If the limit is ever raised past 300 million pixels, this stops the build instead of letting
    // the test pass without testing an oversized source.
    static_assert(uint64_t{kWidth} * kHeight > kMaxSourcePixels);
    TempFolder tmp;
    WriteRedBluePanorama(tmp / "panorama.jpg", kWidth, kHeight);

    // 200 x 150 is covered by the picture at 1/8: 2500 x 1875 pixels decoded, one row at a time.
    constexpr int32_t kReducedWidth = 200, kReducedHeight = 150;
    ReducedImageMaker maker;
    ASSERT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, tmp / "panorama.jpg", kReducedWidth,
                                     kReducedHeight, tmp / "out.jpg"),
              ReducedImageResult::Made);
    const DecodeWork& work = maker.LastDecode();
    // 20000 / 8 = 2500 and 15000 / 8 = 1875, about 4.7 million pixels, or 1/64 of the source. A
    // decode at a larger scale would change this count even if the colours came out right.
    EXPECT_EQ(work.pixelsDecoded, uint64_t{2500} * 1875);
    EXPECT_EQ(work.blocksHeld, 0u); // one scan: the rows stream through
    const RgbImage& preview = maker.Preview();
    ASSERT_EQ(preview.width, kReducedWidth);
    ASSERT_EQ(preview.height, kReducedHeight);
    // The first, middle and last rows (0, 75 and 149) show that the drawing reached the whole
    // height.
    for (const int32_t y : {0, kReducedHeight / 2, kReducedHeight - 1}) {
        // The offsets are in bytes and are worked out left to right: 200 / 4 * 3 = 150 is pixel
        // 50, and 200 * 3 / 4 * 3 = 450 is pixel 150. Both are far from the colour change at pixel
        // 100, so a tolerance of 3 is enough.
        const uint8_t* left = preview.Row(y) + kReducedWidth / 4 * 3;
        const uint8_t* right = preview.Row(y) + kReducedWidth * 3 / 4 * 3;
        EXPECT_NEAR(left[0], 255, 3) << "row " << y;
        EXPECT_NEAR(left[1], 0, 3) << "row " << y;
        EXPECT_NEAR(left[2], 0, 3) << "row " << y;
        EXPECT_NEAR(right[0], 0, 3) << "row " << y;
        EXPECT_NEAR(right[1], 0, 3) << "row " << y;
        EXPECT_NEAR(right[2], 255, 3) << "row " << y;
    }
}
