// The reduced image maker on PNG, WebP, HEIC and AVIF sources (made by
// fixtures/make_more_type_fixtures.sh): each kind drawn at its target size in its colours, with
// transparency over white whatever the preview held; HEIC and AVIF upright by their own
// properties; an animation by its first frame; libwebp's scaled decode and HEIF thumbnails used
// where they cover the target; hostile files refused with bounded work; aborts; and the pool.
#include "image/codec/decode_limits.h"
#include "image/codec/gif_decode.h"
#include "image/codec/heif_decode.h"
#include "image/codec/png_decode.h"
#include "image/codec/webp_decode.h"
#include "image/probe/heif_streams.h"
#include "image/probe/image_probe.h"
#include "lister/core/reduce_pool.h"
#include "lister/core/reduced_image.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/jpeg_inspect.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

using namespace lister;
using namespace image;
using listertest::FixturePath;
using listertest::Solid;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempFolder;

namespace {

// What the list job's probe reads of a source: its kind and its size as displayed.
image::ProbeResult Probed(image::ImageKind kind, int32_t width, int32_t height) {
    image::ProbeResult probe;
    probe.kind = kind;
    probe.width = width;
    probe.height = height;
    return probe;
}

// What the list job's probe reads of a fixture (its layout among it), with the kind and size
// given: a hostile fixture's claimed size, or the size a test checks against.
image::ProbeResult ProbedFile(const std::string& fixture, image::ImageKind kind, int32_t width,
                              int32_t height) {
    image::ProbeResult probe = image::ProbeImage(
        FixturePath(fixture), image::GifAnimationSearch::Skip, image::ImageTypes::More);
    probe.kind = kind;
    probe.width = width;
    probe.height = height;
    return probe;
}

using Colour = std::array<int, 3>;
constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kHalfNavyOverWhite{128, 128, 192};

Colour At(const RgbImage& image, double fx, double fy) {
    const auto x = static_cast<int32_t>(fx * image.width);
    const auto y = static_cast<int32_t>(fy * image.height);
    const uint8_t* p = image.Row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

void ExpectNear(const Colour& actual, const Colour& expected, int tolerance,
                const std::string& what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[static_cast<std::size_t>(c)], expected[static_cast<std::size_t>(c)],
                    tolerance)
            << what << " channel " << c;
}

struct Sample {
    double fx, fy; // where, as a share of the width and height
    Colour colour;
};

} // namespace

TEST(MoreTypesDecode, EachKindDrawsItsColoursOverWhiteAtTheTargetSize) {
    struct Case {
        const char* fixture;
        ImageKind kind;
        int32_t width, height;             // as displayed (the probe's size)
        int32_t targetWidth, targetHeight; // as FitSize gives it
        int tolerance;                     // lossy codecs move colours a little
        std::vector<Sample> samples;
    };
    const std::vector<Sample> redBlue = {{0.25, 0.5, kRed}, {0.75, 0.5, kBlue}};
    const std::vector<Sample> redHalfNavy = {{0.25, 0.5, kRed}, {0.75, 0.5, kHalfNavyOverWhite}};
    const Case cases[] = {
        {"png-red-left-blue-right-64x48.png", ImageKind::Png, 64, 48, 32, 24, 1, redBlue},
        {"png-red-left-blue-right-64x48.png", ImageKind::Png, 64, 48, 128, 96, 1, redBlue},
        {"png-rgba-red-left-clear-navy-right-64x48.png", ImageKind::Png, 64, 48, 32, 24, 1,
         redHalfNavy},
        {"png-interlaced-rgba16-red-left-clear-navy-right-63x47.png", ImageKind::Png, 63, 47, 63,
         47, 1, redHalfNavy},
        {"png-interlaced-rgba16-red-left-clear-navy-right-63x47.png", ImageKind::Png, 63, 47, 20,
         15, 1, redHalfNavy},
        {"png-palette-trns-red-left-clear-right-64x48.png",
         ImageKind::Png,
         64,
         48,
         32,
         24,
         1,
         {{0.25, 0.5, kRed}, {0.75, 0.5, kWhite}}},
        {"png-grey16-dark-left-light-right-64x48.png",
         ImageKind::Png,
         64,
         48,
         32,
         24,
         1,
         {{0.25, 0.5, {64, 64, 64}}, {0.75, 0.5, {191, 191, 191}}}},
        // The default image, not the green second frame.
        {"png-animated-red-left-blue-right-then-green-64x48.png", ImageKind::Png, 64, 48, 32, 24, 1,
         redBlue},
        {"webp-lossy-red-left-blue-right-64x48.webp", ImageKind::Webp, 64, 48, 32, 24, 12, redBlue},
        {"webp-lossless-red-left-blue-right-64x48.webp", ImageKind::Webp, 64, 48, 32, 24, 1,
         redBlue},
        {"webp-lossless-alpha-red-left-clear-navy-right-64x48.webp", ImageKind::Webp, 64, 48, 32,
         24, 1, redHalfNavy},
        {"webp-lossy-alpha-red-left-clear-navy-right-64x48.webp", ImageKind::Webp, 64, 48, 32, 24,
         12, redHalfNavy},
        {"webp-lossy-red-left-blue-right-1600x1200.webp", ImageKind::Webp, 1600, 1200, 200, 150, 12,
         redBlue},
        {"webp-animated-red-left-blue-right-then-green-64x48.webp", ImageKind::Webp, 64, 48, 32, 24,
         1, redBlue},
        // The first frame covers a red block in the middle; the canvas around it is white.
        {"webp-animated-first-frame-red-32x24-at-16x12-on-64x48.webp",
         ImageKind::Webp,
         64,
         48,
         64,
         48,
         1,
         {{0.5, 0.5, kRed}, {0.1, 0.1, kWhite}, {0.9, 0.9, kWhite}}},
        {"webp-animated-first-frame-red-32x24-at-16x12-on-64x48.webp",
         ImageKind::Webp,
         64,
         48,
         32,
         24,
         1,
         {{0.5, 0.5, kRed}, {0.05, 0.05, kWhite}, {0.95, 0.95, kWhite}}},
        {"heic-red-left-blue-right-64x48.heic", ImageKind::Heic, 64, 48, 32, 24, 16, redBlue},
        {"heic-alpha-red-left-clear-navy-right-64x48.heic", ImageKind::Heic, 64, 48, 32, 24, 16,
         redHalfNavy},
        // Stored 64x48 with the red half on the left; irot turns it a quarter clockwise.
        {"heic-irot-red-top-blue-bottom-shows-48x64.heic",
         ImageKind::Heic,
         48,
         64,
         24,
         32,
         16,
         {{0.5, 0.25, kRed}, {0.5, 0.75, kBlue}}},
        {"avif-red-left-blue-right-64x48.avif", ImageKind::Avif, 64, 48, 32, 24, 16, redBlue},
        {"avif-10bit-red-left-blue-right-64x48.avif", ImageKind::Avif, 64, 48, 32, 24, 16, redBlue},
        {"avif-alpha-red-left-clear-navy-right-64x48.avif", ImageKind::Avif, 64, 48, 32, 24, 16,
         redHalfNavy},
        {"avif-premultiplied-red-left-clear-navy-right-64x48.avif", ImageKind::Avif, 64, 48, 32, 24,
         16, redHalfNavy},
        // A quarter anticlockwise: the red half shows at the bottom.
        {"avif-irot-blue-top-red-bottom-shows-48x64.avif",
         ImageKind::Avif,
         48,
         64,
         24,
         32,
         16,
         {{0.5, 0.25, kBlue}, {0.5, 0.75, kRed}}},
        // clap keeps the blue half.
        {"avif-clap-blue-shows-32x48.avif",
         ImageKind::Avif,
         32,
         48,
         16,
         24,
         16,
         {{0.1, 0.5, kBlue}, {0.9, 0.5, kBlue}}},
        {"avif-grid-2x2-red-left-blue-right-128x128.avif",
         ImageKind::Avif,
         128,
         128,
         64,
         64,
         16,
         {{0.25, 0.25, kRed}, {0.75, 0.25, kBlue}, {0.25, 0.75, kRed}, {0.75, 0.75, kBlue}}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.fixture) + " at " + std::to_string(c.targetWidth);
        const image::ProbeResult probe = Probed(c.kind, c.width, c.height);
        DecodeWatch watch;
        ReducedDrawing drawing = DrawReducedImage(c.kind, FixturePath(c.fixture), c.targetWidth,
                                                  c.targetHeight, watch, &probe);
        ASSERT_EQ(drawing.result, ReducedImageResult::Made) << what;
        EXPECT_EQ(drawing.orientation, 1) << what;
        EXPECT_GT(drawing.work.pixelsDecoded, 0u) << what;
        const RgbImage& finished = drawing.picture;
        ASSERT_EQ(finished.width, c.targetWidth) << what;
        ASSERT_EQ(finished.height, c.targetHeight) << what;
        for (const Sample& s : c.samples)
            ExpectNear(At(finished, s.fx, s.fy), s.colour, c.tolerance,
                       what + " at " + std::to_string(s.fx) + "," + std::to_string(s.fy));
    }
}

TEST(MoreTypesDecode, NinePixelsComeOutExactlyInterlacedOrNot) {
    const Colour expected[9] = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},
                                {255, 255, 0}, {0, 255, 255},   {255, 0, 255},
                                {0, 0, 0},     {255, 255, 255}, {128, 64, 32}};
    for (const char* fixture :
         {"png-nine-colours-3x3.png", "png-interlaced-nine-colours-3x3.png"}) {
        RgbImage target = Solid(3, 3, 7, 7, 7);
        DecodeWatch watch;
        ASSERT_TRUE(DrawPngFile(FixturePath(fixture), target, watch)) << fixture;
        EXPECT_EQ(watch.work.pixelsDecoded, 9u) << fixture;
        for (int i = 0; i < 9; ++i) {
            const uint8_t* p = target.Row(i / 3) + (i % 3) * 3;
            EXPECT_EQ((Colour{p[0], p[1], p[2]}), expected[i]) << fixture << " pixel " << i;
        }
    }
}

TEST(MoreTypesDecode, AWebpIsScaledWhileDecodedToTwiceTheTargetOrMore) {
    EXPECT_EQ(WebpDecodeSize(1600, 1200, 200, 150).width, 400);
    EXPECT_EQ(WebpDecodeSize(1600, 1200, 200, 150).height, 300);
    EXPECT_EQ(WebpDecodeSize(1600, 1200, 199, 150).width, 400);  // 4 still leaves twice 199
    EXPECT_EQ(WebpDecodeSize(1600, 1200, 201, 150).width, 534);  // a factor of 3, rounded up
    EXPECT_EQ(WebpDecodeSize(1600, 1200, 401, 301).width, 1600); // under twice: decoded whole
    EXPECT_EQ(WebpDecodeSize(64, 48, 128, 96).width, 64);

    RgbImage target = Solid(200, 150, 255, 255, 255);
    DecodeWatch watch;
    ASSERT_TRUE(
        DrawWebpFile(FixturePath("webp-lossy-red-left-blue-right-1600x1200.webp"), target, watch));
    EXPECT_EQ(watch.work.pixelsDecoded, 400u * 300u);
    EXPECT_EQ(watch.work.pictureBytes, 400u * 300u * 3u);
}

TEST(MoreTypesDecode, AHeifThumbnailIsDrawnOnlyWhereItCoversTheTarget) {
    const std::string path = FixturePath("heic-thumbnail-16x12-red-left-blue-right-64x48.heic");
    struct Case {
        int32_t width, height;
        uint64_t pixelsDecoded;
    };
    const Case cases[] = {
        {8, 6, 16 * 12},   // the thumbnail covers the target
        {16, 12, 16 * 12}, // exactly
        {17, 13, 64 * 48}, // the thumbnail is too small: the picture itself
        {32, 24, 64 * 48},
    };
    for (const Case& c : cases) {
        RgbImage target = Solid(c.width, c.height, 255, 255, 255);
        DecodeWatch watch;
        ASSERT_TRUE(DrawHeifFile(path, target, watch)) << c.width;
        EXPECT_EQ(watch.work.pixelsDecoded, c.pixelsDecoded) << c.width;
        ExpectNear(At(target, 0.25, 0.5), kRed, 24, "thumbnail " + std::to_string(c.width));
        ExpectNear(At(target, 0.75, 0.5), kBlue, 24, "thumbnail " + std::to_string(c.width));
    }
}

TEST(MoreTypesDecode, ASourceOfAnotherSizeThanProbedIsNotDrawn) {
    struct Case {
        const char* fixture;
        ImageKind kind;
        int32_t width, height;
    };
    const Case cases[] = {
        {"png-red-left-blue-right-64x48.png", ImageKind::Png, 64, 48},
        {"webp-lossless-red-left-blue-right-64x48.webp", ImageKind::Webp, 64, 48},
        {"webp-animated-red-left-blue-right-then-green-64x48.webp", ImageKind::Webp, 64, 48},
        {"heic-irot-red-top-blue-bottom-shows-48x64.heic", ImageKind::Heic, 48, 64},
        {"avif-clap-blue-shows-32x48.avif", ImageKind::Avif, 32, 48},
    };
    for (const Case& c : cases) {
        for (const auto& [w, h, drawn] : {std::tuple{c.width, c.height, true},
                                          {c.height, c.width, false},
                                          {c.width + 1, c.height, false}}) {
            const image::ProbeResult probe = Probed(c.kind, w, h);
            DecodeWatch watch;
            const ReducedDrawing drawing =
                DrawReducedImage(c.kind, FixturePath(c.fixture), 16, 16, watch, &probe);
            EXPECT_EQ(drawing.Drawn(), drawn) << c.fixture << " probed " << w << "x" << h;
            if (!drawn) {
                EXPECT_EQ(drawing.work.pixelsDecoded, 0u) << c.fixture;
            }
        }
    }
}

TEST(MoreTypesDecode, HostileFilesAreRefusedWithBoundedWork) {
    struct Case {
        const char* fixture;
        ImageKind kind;
        uint64_t maxPixelsDecoded;
        uint64_t maxPictureBytes;
    };
    const Case cases[] = {
        // Refused on the header: nothing decoded, nothing held.
        {"png-claims-100000x100000.png", ImageKind::Png, 0, 0},
        {"png-claims-70000x1.png", ImageKind::Png, 0, 0},
        // Too little data for its size: refused before the 512 MiB of even rows are held.
        {"png-interlaced-claims-16384x16384-tiny.png", ImageKind::Png, 0, 0},
        {"png-cut-short-in-idat.png", ImageKind::Png, 64 * 48, 0},
        // The lossless picture would keep 1 GiB: refused before decoding.
        {"webp-lossless-claims-16383x16383.webp", ImageKind::Webp, 0, 0},
        // Scaled to 410x410 while decoded, then out of data.
        {"webp-lossy-claims-16383x16383.webp", ImageKind::Webp, 410 * 410, 410 * 410 * 3},
        {"webp-cut-short.webp", ImageKind::Webp, 400 * 300, 400 * 300 * 3},
        // Stream headers declaring a frame far beyond the picture: the codec would allocate
        // for it (1.1 GB and 20 seconds with libde265; 2.4 GB with dav1d), so they are refused
        // before it sees them (see the next test).
        {"heic-sps-claims-16000x16000-ispe-64x48.heic", ImageKind::Heic, 0, 0},
        {"avif-sequence-header-claims-20000x20000-ispe-64x48.avif", ImageKind::Avif, 0, 0},
        {"heic-claims-100000x100000.heic", ImageKind::Heic, 0, 0},
        {"heic-claims-16000x16000.heic", ImageKind::Heic, 0, 0},
        {"heic-claims-32x24-codes-64x48.heic", ImageKind::Heic, 0, 64 * 48 * 3 + 64 * 8},
        {"heic-cut-short.heic", ImageKind::Heic, 0, 64 * 48 * 3 + 64 * 8},
        // A grid whose first tile is an overlay: libheif would compose the overlay's canvas, of
        // any size it claims, for the tile. The decoder refuses it without the probe's word.
        {"avif-grid-first-tile-an-overlay.avif", ImageKind::Avif, 0, 0},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        ReducedImageMaker maker;
        EXPECT_EQ(maker.MakeReducedImage(c.kind, FixturePath(c.fixture), 200, 150, tmp / "out.jpg"),
                  ReducedImageResult::SourceUnusable)
            << c.fixture;
        EXPECT_FALSE(Exists(tmp / "out.jpg")) << c.fixture;
        EXPECT_LE(maker.LastDecode().pixelsDecoded, c.maxPixelsDecoded) << c.fixture;
        EXPECT_LE(maker.LastDecode().pictureBytes, c.maxPictureBytes) << c.fixture;
        EXPECT_FALSE(maker.LastDecode().aborted) << c.fixture;
    }
}

TEST(MoreTypesDecode, HeifStreamHeadersAreReadBeforeAnyCodecSeesThem) {
    struct Case {
        const char* fixture;
        bool readable;
        uint32_t primaryWidth, primaryHeight; // the primary item's ispe
        uint32_t codedWidth, codedHeight;     // the largest frame a stream header declares
        bool within;
    };
    const Case cases[] = {
        // heif-enc's grid of one 64x64 tile shown as 64x48.
        {"heic-red-left-blue-right-64x48.heic", true, 64, 48, 64, 64, true},
        {"heic-irot-red-top-blue-bottom-shows-48x64.heic", true, 64, 48, 64, 64, true},
        {"heic-thumbnail-16x12-red-left-blue-right-64x48.heic", true, 64, 48, 64, 64, true},
        {"heic-alpha-red-left-clear-navy-right-64x48.heic", true, 64, 48, 64, 64, true},
        {"avif-red-left-blue-right-64x48.avif", true, 64, 48, 64, 48, true},
        {"avif-alpha-red-left-clear-navy-right-64x48.avif", true, 64, 48, 64, 48, true},
        {"avif-grid-2x2-red-left-blue-right-128x128.avif", true, 128, 128, 64, 64, true},
        {"heic-sps-claims-16000x16000-ispe-64x48.heic", true, 64, 48, 16000, 16000, false},
        {"avif-sequence-header-claims-20000x20000-ispe-64x48.avif", true, 64, 48, 20000, 20000,
         false},
        // The picture data lies partly past the end of the file.
        {"heic-cut-short.heic", false, 0, 0, 0, 0, false},
        // A grid tile that is an overlay, not a coded picture.
        {"avif-grid-first-tile-an-overlay.avif", false, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::string bytes = ReadFile(FixturePath(c.fixture));
        const HeifStreams streams =
            ReadHeifStreams(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(streams.readable, c.readable) << c.fixture;
        if (c.readable) {
            EXPECT_EQ(streams.primaryWidth, c.primaryWidth) << c.fixture;
            EXPECT_EQ(streams.primaryHeight, c.primaryHeight) << c.fixture;
            EXPECT_EQ(streams.codedWidth, c.codedWidth) << c.fixture;
            EXPECT_EQ(streams.codedHeight, c.codedHeight) << c.fixture;
        }
        EXPECT_EQ(CodedWithinPicture(streams), c.within) << c.fixture;
    }
}

TEST(MoreTypesDecode, EveryAv1ItemIsDecodedByAom) {
    // libheif decodes a grid's tiles and an alpha item with its AV1 decoder of highest priority,
    // whatever the options name for the picture; dav1d's plugin keeps the data of every item it
    // fails on. Once a picture has been drawn, that decoder is aom's.
    for (const char* fixture : {"avif-grid-2x2-red-left-blue-right-128x128.avif",
                                "avif-alpha-red-left-clear-navy-right-64x48.avif"}) {
        RgbImage target = listertest::Solid(32, 24, 255, 255, 255);
        DecodeWatch watch;
        EXPECT_TRUE(DrawHeifFile(FixturePath(fixture), target, watch)) << fixture;
        const heif_decoder_descriptor* decoders[8] = {};
        ASSERT_GE(heif_get_decoder_descriptors(heif_compression_AV1, decoders, 8), 1);
        EXPECT_STREQ(heif_decoder_descriptor_get_id_name(decoders[0]), "aom") << fixture;
    }
}

TEST(MoreTypesDecode, AnAbortStopsADecodeAtEachOfItsTestPoints) {
    // Every test point asks the check (no poll interval); the check says stop at its n-th call.
    using Draw = std::function<bool(const std::string&, RgbImage&, DecodeWatch&)>;
    const Draw png = [](const std::string& p, RgbImage& t, DecodeWatch& w) {
        return DrawPngFile(p, t, w);
    };
    const Draw webp = [](const std::string& p, RgbImage& t, DecodeWatch& w) {
        return DrawWebpFile(p, t, w);
    };
    const Draw heif = [](const std::string& p, RgbImage& t, DecodeWatch& w) {
        return DrawHeifFile(p, t, w);
    };
    struct Source {
        const char* fixture;
        const Draw* draw;
        int minPoints;
    };
    const Source sources[] = {
        {"png-red-left-blue-right-64x48.png", &png, 48},                             // every row
        {"png-interlaced-rgba16-red-left-clear-navy-right-63x47.png", &png, 7 * 47}, // every pass
        {"webp-lossy-noise-200x150.webp", &webp, 4}, // every piece of data
        {"webp-animated-red-left-blue-right-then-green-64x48.webp", &webp, 2},
        {"heic-red-left-blue-right-64x48.heic", &heif, 2 + 48}, // around libheif, every row
        {"avif-alpha-red-left-clear-navy-right-64x48.avif", &heif, 2 + 48},
    };
    for (const Source& s : sources) {
        int calls = 0;
        int stopAt = 0; // 0: never
        const AbortCheck check = [&] { return ++calls == stopAt; };
        const auto draw = [&] {
            RgbImage target = Solid(32, 24, 255, 255, 255);
            DecodeWatch watch(&check, std::chrono::milliseconds(0));
            const bool drawn = (*s.draw)(FixturePath(s.fixture), target, watch);
            EXPECT_EQ(watch.work.aborted, !drawn) << s.fixture;
            return drawn;
        };
        ASSERT_TRUE(draw()) << s.fixture;
        const int points = calls;
        ASSERT_GE(points, s.minPoints) << s.fixture;
        for (stopAt = 1; stopAt <= points; ++stopAt) {
            calls = 0;
            EXPECT_FALSE(draw()) << s.fixture << " stopped at " << stopAt;
            EXPECT_EQ(calls, stopAt) << s.fixture << ": the decode went on after the abort";
        }
    }
}

TEST(MoreTypesDecode, EstimatesCoverWhatTheDecodersHold) {
    // What each drawn fixture held of a whole picture is within the pool's estimate for it.
    struct Case {
        const char* fixture;
        ImageKind kind;
        int32_t width, height, targetWidth, targetHeight;
    };
    const Case cases[] = {
        {"png-interlaced-rgba16-red-left-clear-navy-right-63x47.png", ImageKind::Png, 63, 47, 20,
         15},
        {"webp-lossy-red-left-blue-right-1600x1200.webp", ImageKind::Webp, 1600, 1200, 200, 150},
        {"webp-lossy-red-left-blue-right-1600x1200.webp", ImageKind::Webp, 1600, 1200, 800, 600},
        {"webp-lossless-alpha-red-left-clear-navy-right-64x48.webp", ImageKind::Webp, 64, 48, 32,
         24},
        {"webp-animated-first-frame-red-32x24-at-16x12-on-64x48.webp", ImageKind::Webp, 64, 48, 32,
         24},
        {"heic-alpha-red-left-clear-navy-right-64x48.heic", ImageKind::Heic, 64, 48, 32, 24},
        {"avif-grid-2x2-red-left-blue-right-128x128.avif", ImageKind::Avif, 128, 128, 64, 64},
    };
    for (const Case& c : cases) {
        const image::ProbeResult probe = ProbedFile(c.fixture, c.kind, c.width, c.height);
        DecodeWatch watch;
        const ReducedDrawing drawing = DrawReducedImage(
            c.kind, FixturePath(c.fixture), c.targetWidth, c.targetHeight, watch, &probe);
        ASSERT_TRUE(drawing.Drawn()) << c.fixture;
        EXPECT_GT(drawing.work.pictureBytes, 0u) << c.fixture;
        EXPECT_LE(drawing.work.pictureBytes,
                  EstimateReduceMemory(probe, c.targetWidth, c.targetHeight))
            << c.fixture;
    }
    // A picture held whole counts whole; rows that stream do not.
    const auto estimate = [](const char* fixture, ImageKind kind, int32_t width, int32_t height) {
        return EstimateReduceMemory(ProbedFile(fixture, kind, width, height), 200, 200);
    };
    EXPECT_GE(estimate("png-interlaced-claims-16384x16384-tiny.png", ImageKind::Png, 16384, 16384),
              8192u * 16384u * 4u);
    EXPECT_LT(estimate("png-claims-70000x1.png", ImageKind::Png, 16384, 16384), 16u << 20);
    EXPECT_GT(estimate("webp-lossless-claims-16383x16383.webp", ImageKind::Webp, 16383, 16383),
              kReducePoolMemory);
    EXPECT_LT(estimate("webp-lossy-claims-16383x16383.webp", ImageKind::Webp, 16383, 16383),
              16u << 20);
    EXPECT_GT(estimate("heic-claims-16000x16000.heic", ImageKind::Heic, 16000, 16000),
              kReducePoolMemory);
    // libheif's cost follows the chroma format its codec configuration gives: a 48-megapixel
    // phone photograph in 4:2:0 (heif-enc's default) is decoded, in 4:4:4 (avifenc's default
    // for a PNG) it would take more than a picture may hold.
    EXPECT_LE(HeifDecodeMemory(
                  ProbedFile("heic-red-left-blue-right-64x48.heic", ImageKind::Heic, 8064, 6048)),
              kMaxPictureMemory);
    EXPECT_GT(HeifDecodeMemory(
                  ProbedFile("avif-red-left-blue-right-64x48.avif", ImageKind::Avif, 8064, 6048)),
              kMaxPictureMemory);
}

TEST(MoreTypesDecode, SeveralPoolWorkersWriteWhatOneWorkerAndAOneByOneMakerWrite) {
    // A folder of every new kind, with transparent GIFs after PNG, WebP and HEIF pictures and
    // sources that cannot be drawn between them.
    struct Source {
        const char* fixture;
        ImageKind kind;
        int32_t width, height;
    };
    const Source sources[] = {
        {"png-rgba-red-left-clear-navy-right-64x48.png", ImageKind::Png, 64, 48},
        {"gif-transparent-corner-120x90.gif", ImageKind::Gif, 120, 90},
        {"webp-lossy-alpha-red-left-clear-navy-right-64x48.webp", ImageKind::Webp, 64, 48},
        {"gif-transparent-corner-120x90.gif", ImageKind::Gif, 120, 90},
        {"heic-irot-red-top-blue-bottom-shows-48x64.heic", ImageKind::Heic, 48, 64},
        {"png-cut-short-in-idat.png", ImageKind::Png, 64, 48},
        {"gif-transparent-corner-120x90.gif", ImageKind::Gif, 120, 90},
        {"avif-alpha-red-left-clear-navy-right-64x48.avif", ImageKind::Avif, 64, 48},
        {"webp-animated-first-frame-red-32x24-at-16x12-on-64x48.webp", ImageKind::Webp, 64, 48},
        {"png-interlaced-rgba16-red-left-clear-navy-right-63x47.png", ImageKind::Png, 63, 47},
        {"heic-cut-short.heic", ImageKind::Heic, 64, 48},
        {"webp-lossy-red-left-blue-right-1600x1200.webp", ImageKind::Webp, 1600, 1200},
        {"gif-transparent-corner-120x90.gif", ImageKind::Gif, 120, 90},
        {"avif-grid-2x2-red-left-blue-right-128x128.avif", ImageKind::Avif, 128, 128},
        {"png-grey16-dark-left-light-right-64x48.png", ImageKind::Png, 64, 48},
    };
    const std::size_t count = std::size(sources);
    // A reduced size per source that differs from the source's, shrinking or growing.
    const auto target = [&](std::size_t i) {
        const Source& s = sources[i];
        const int64_t limit = 40 + static_cast<int64_t>(i % 3) * 30;
        const int64_t longer = std::max(s.width, s.height);
        return std::pair{std::max<int64_t>(1, s.width * limit / longer),
                         std::max<int64_t>(1, s.height * limit / longer)};
    };
    struct Run {
        std::vector<ReducedImageResult> results;
        std::vector<std::string> files;
        std::vector<std::vector<uint8_t>> pictures;
    };
    const auto runPool = [&](int workers) {
        TempFolder tmp;
        ReducePool pool(workers, kReducePoolMemory);
        for (std::size_t i = 0; i < count; ++i) {
            ReduceRequest request;
            request.kind = sources[i].kind;
            request.sourcePath = FixturePath(sources[i].fixture);
            std::tie(request.width, request.height) = target(i);
            request.targetPath = tmp / ("r" + std::to_string(i) + ".jpg");
            request.probe = Probed(request.kind, sources[i].width, sources[i].height);
            request.memory = EstimateReduceMemory(request.probe, request.width, request.height);
            pool.Submit(std::move(request));
        }
        Run run;
        for (std::size_t i = 0; i < count; ++i) {
            while (!pool.WaitForNext(std::chrono::milliseconds(50))) {
            }
            ReduceOutcome outcome = pool.TakeNext();
            run.results.push_back(outcome.result);
            if (outcome.file) {
                EXPECT_TRUE(outcome.file->Commit());
            }
            const std::string path = tmp / ("r" + std::to_string(i) + ".jpg");
            run.files.push_back(Exists(path) ? ReadFile(path) : "");
            run.pictures.push_back(outcome.picture ? outcome.picture->pixels
                                                   : std::vector<uint8_t>{});
        }
        return run;
    };
    const Run one = runPool(1);
    int made = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const bool broken = std::string(sources[i].fixture).find("cut-short") != std::string::npos;
        EXPECT_EQ(one.results[i],
                  broken ? ReducedImageResult::SourceUnusable : ReducedImageResult::Made)
            << sources[i].fixture;
        made += one.results[i] == ReducedImageResult::Made;
    }
    EXPECT_EQ(made, static_cast<int>(count) - 2);
    for (int workers : {3, 6}) {
        const Run many = runPool(workers);
        EXPECT_EQ(many.results, one.results) << workers;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(many.files[i] == one.files[i]) << sources[i].fixture << ", " << workers;
            EXPECT_TRUE(many.pictures[i] == one.pictures[i])
                << sources[i].fixture << ", " << workers;
        }
    }

    // A one-by-one maker writes the same bytes.
    TempFolder reference;
    ReducedImageMaker maker;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [w, h] = target(i);
        const std::string path = reference / ("r" + std::to_string(i) + ".jpg");
        maker.MakeReducedImage(sources[i].kind, FixturePath(sources[i].fixture), w, h, path);
        EXPECT_TRUE((Exists(path) ? ReadFile(path) : "") == one.files[i]) << sources[i].fixture;
    }
}
