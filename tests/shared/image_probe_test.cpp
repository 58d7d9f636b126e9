// The image header probe on files made by real encoders (fixtures/probe/, remade by
// fixtures/make-probe-fixtures.sh), on files built byte by byte around each rule, and on the
// texts it keeps from one probe to the next.
#include "image/probe/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using image::ChGetImgSize;
using image::GifAnimationSearch;
using image::ImageKind;
using image::ProbeResult;
using testsupport::TempFolder;
using testsupport::WriteFile;

// TEST_SOURCE_DIR must name the folder above fixtures/. The path does not depend on the working
// directory as long as that macro holds an absolute path.
std::string FixturePath(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/fixtures/probe/" + name;
}

// One fixture and its expected answer. The size is compared only for recognised images, and text
// only against the field that fits the kind, while gifAnimation is compared for every row.
struct FixtureCase {
    const char* name;
    ImageKind kind;
    int32_t width;
    int32_t height;
    const char* text; // JpegType for a JPEG, GifVersion for a GIF
    const char* gifAnimation;
};

TEST(ImageProbe, FilesFromRealEncoders) {
    // The JPEG texts join the last APP0 or APP1 identifier with a suffix for the frame type: none
    // for SOF0, "1" for SOF1 and "2" for SOF2. A progressive file whose last such segment is Exif
    // therefore gives "Exif2", and an SOF1 file without APP segments gives just "1".
    const FixtureCase cases[] = {
        {"cjpeg-baseline-jfif-640x480.jpg", ImageKind::Jpeg, 640, 480, "JFIF", ""},
        {"cjpeg-progressive-sof2-jfif2.jpg", ImageKind::Jpeg, 64, 48, "JFIF2", ""},
        {"cjpeg-optimised-huffman-jfif.jpg", ImageKind::Jpeg, 64, 48, "JFIF", ""},
        {"cjpeg-restart-markers-jfif.jpg", ImageKind::Jpeg, 64, 48, "JFIF", ""},
        {"cjpeg-greyscale-jfif.jpg", ImageKind::Jpeg, 64, 48, "JFIF", ""},
        {"cjpeg-extended-sof1-jfif1.jpg", ImageKind::Jpeg, 64, 48, "JFIF1", ""},
        {"extended-sof1-no-app-segments.jpg", ImageKind::Jpeg, 64, 48, "1", ""},
        {"jpegtran-progressive-jfif2.jpg", ImageKind::Jpeg, 64, 48, "JFIF2", ""},
        {"jpegtran-optimised-restart-jfif.jpg", ImageKind::Jpeg, 64, 48, "JFIF", ""},
        {"imagemagick-jfif-then-exif.jpg", ImageKind::Jpeg, 64, 48, "Exif", ""},
        {"imagemagick-progressive-jfif-then-exif2.jpg", ImageKind::Jpeg, 64, 48, "Exif2", ""},
        {"progressive-exif-only-exif2.jpg", ImageKind::Jpeg, 64, 48, "Exif2", ""},
        // Arithmetic coding: SOF9/SOF10 are skipped like any segment, and the scan data after
        // SOS is not a marker.
        {"cjpeg-arithmetic-sof9-not-found.jpg", ImageKind::NotAnImage, 0, 0, "", ""},
        {"jpegtran-arithmetic-sof10-not-found.jpg", ImageKind::NotAnImage, 0, 0, "", ""},
        {"trailing-zeros-after-eoi.jpg", ImageKind::NotAnImage, 0, 0, "", ""},

        {"imagemagick-gif89a-32x24.gif", ImageKind::Gif, 32, 24, "GIF89a", ""},
        {"imagemagick-gif87a-32x24.gif", ImageKind::Gif, 32, 24, "GIF87a", ""},
        {"gifsicle-gif87a-32x24.gif", ImageKind::Gif, 32, 24, "GIF87a", ""},
        {"imagemagick-animated-netscape.gif", ImageKind::Gif, 32, 24, "GIF89a", "NETSCAPE2.0"},
        {"gifsicle-256-colour-table-then-loop-320x200.gif", ImageKind::Gif, 320, 200, "GIF89a",
         "NETSCAPE2.0"},
        {"gifsicle-256-colour-table-no-loop-320x200.gif", ImageKind::Gif, 320, 200, "GIF87a", ""},
        {"animexts-identifier.gif", ImageKind::Gif, 32, 24, "GIF89a", "ANIMEXTS1.0"},
        {"animated-truncated-download.gif", ImageKind::NotAnImage, 0, 0, "", "NETSCAPE2.0"},
    };
    // A failed ASSERT leaves the whole test, so the rows after it do not run; a failed EXPECT lets
    // the loop go on. The trace puts the fixture's name into either message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FixturePath(c.name);
        // A missing file also answers NotAnImage, so without this check the rows that expect that
        // answer would pass with their fixture absent.
        ASSERT_TRUE(testsupport::Exists(path));
        const ProbeResult answer = image::ProbeImage(path);
        EXPECT_EQ(answer.kind, c.kind);
        // A rejected file can still carry a size: the truncated GIF answers 32 by 24 while its row
        // holds zeros. The size is therefore compared only for images.
        if (c.kind != ImageKind::NotAnImage) {
            EXPECT_EQ(answer.width, c.width);
            EXPECT_EQ(answer.height, c.height);
        }
        if (c.kind == ImageKind::Jpeg) {
            EXPECT_EQ(answer.jpegType, c.text);
        }
        if (c.kind == ImageKind::Gif) {
            EXPECT_EQ(answer.gifVersion, c.text);
        }
        EXPECT_EQ(answer.gifAnimation, c.gifAnimation);

        // The copier's probe gives the same answer and never looks for the animation.
        const ProbeResult copierAnswer = image::ProbeImage(path, GifAnimationSearch::Skip);
        EXPECT_EQ(copierAnswer.kind, answer.kind);
        if (c.kind != ImageKind::NotAnImage) {
            EXPECT_EQ(copierAnswer.width, answer.width);
            EXPECT_EQ(copierAnswer.height, answer.height);
        }
        // The text has to be empty even for the animated fixtures, where the first probe found a
        // signature.
        EXPECT_EQ(copierAnswer.gifAnimation, "");
    }
}

TEST(ImageProbe, TruncatedGifKeepsItsHeaderTextsButIsNoImage) {
    ChGetImgSize probe;
    // GetGifSize is called directly here, so the texts and size come from the GIF step alone. The
    // free function below then shows that the size also survives a complete probe that ends in
    // NotAnImage.
    const ProbeResult gif = probe.GetGifSize(FixturePath("animated-truncated-download.gif"));
    EXPECT_EQ(gif.kind, ImageKind::NotAnImage);
    // The header was read before the trailer test failed; `ondrel-cli probe` shows its size.
    EXPECT_EQ(gif.gifVersion, "GIF89a");
    EXPECT_EQ(gif.gifAnimation, "NETSCAPE2.0");
    EXPECT_EQ(gif.width, 32);
    EXPECT_EQ(gif.height, 24);
    const ProbeResult probed = image::ProbeImage(FixturePath("animated-truncated-download.gif"));
    EXPECT_EQ(probed.kind, ImageKind::NotAnImage);
    EXPECT_EQ(probed.width, 32);
    EXPECT_EQ(probed.height, 24);
}

TEST(ImageProbe, ExifOrientationFromRealWriters) {
    const struct {
        const char* name;
        int32_t orientation;
    } cases[] = {
        {"exiftool-orientation-6-big-endian.jpg", 6},
        // The tag stands among others in IFD0, before an Exif sub-directory and a thumbnail.
        {"exiftool-camera-tags-thumbnail-orientation-8-little-endian.jpg", 8},
        {"imagemagick-jfif-then-exif.jpg", 1},
        {"progressive-exif-only-exif2.jpg", 1},
        {"cjpeg-baseline-jfif-640x480.jpg", 1},
        {"imagemagick-animated-netscape.gif", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeResult probed = image::ProbeImage(FixturePath(c.name));
        // A rejected file answers orientation 1 as well, so the rows that expect 1 would prove
        // nothing if their fixture were not recognised.
        ASSERT_NE(probed.kind, ImageKind::NotAnImage);
        EXPECT_EQ(probed.orientation, c.orientation);
        // Orientations 6 and 8 are quarter turns. A probe that applied them to the size would
        // answer 48 by 64 here instead of the stored 64 by 48.
        if (probed.kind == ImageKind::Jpeg && c.orientation != 1) {
            // The size and texts are the stored picture's, as before.
            EXPECT_EQ(probed.width, 64);
            EXPECT_EQ(probed.height, 48);
            EXPECT_EQ(probed.jpegType, "Exif");
        }
    }
}

// --- Files built byte by byte ---------------------------------------------------------------

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    // The values are ints so that 0xFF can stand in a braced list without a narrowing error. The
    // cast keeps only the low 8 bits, so callers split larger numbers into bytes themselves.
    for (const int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

const std::string kSoi = Bytes({0xFF, 0xD8});
const std::string kEoi = Bytes({0xFF, 0xD9});

// A segment: marker, big-endian length (payload + 2), payload.
std::string Segment(int marker, const std::string& payload) {
    // The length counts its own two bytes but not the two marker bytes. A payload of 21 bytes
    // gives length 23, written 00 17, and 25 bytes in the file. The payload may be at most 65533
    // bytes: one more makes the length 65536, whose two low bytes are both zero.
    const size_t length = payload.size() + 2;
    return Bytes({0xFF, marker, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)}) +
           payload;
}

std::string App(int marker, const std::string& identifier) {
    // The 16 filler bytes keep the probe's read of 8 identifier bytes inside the segment even for
    // a short identifier. They are not NUL, so an identifier shorter than 8 bytes must bring its
    // own terminator or the filler becomes part of the text.
    return Segment(marker, identifier + std::string(16, '\x01'));
}
// The explicit lengths, here and for Exif below, keep the NUL bytes at which a plain C string
// would end.
const std::string kJfif = App(0xE0, std::string("JFIF\0", 5));
const std::string kExif = App(0xE1, std::string("Exif\0\0", 6));

// A frame header: precision 8, the size, one component.
std::string Frame(int marker, int width, int height) {
    // Height comes before width, each high byte first. Frame(0xC0, 640, 480) has the payload 08 01
    // E0 02 80 01 01 11 00: 480 is 01 E0 and 640 is 02 80. Swapping the two would still build a
    // valid header with the sides exchanged.
    return Segment(marker,
                   Bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 1, 1, 0x11, 0}));
}

// Start of scan followed by entropy-coded bytes that are no marker.
const std::string kScan = Segment(0xDA, Bytes({1, 1, 0, 0, 0x3F, 0})) + Bytes({0x12, 0x34, 0x56});

// One file and its expected answer from the JPEG step. When isJpeg is false, the size and type are
// not compared and their values are only placeholders.
struct ByteCase {
    const char* what;
    std::string bytes;
    bool isJpeg;
    int32_t width;
    int32_t height;
    std::string jpegType;
};

TEST(ImageProbe, JpegMarkerWalk) {
    const std::string fill = Bytes({0xFF});
    // In the short APP0 row the payload is "AB", so the 8 identifier bytes run on into the frame
    // segment: 41 42 FF C0 00 and so on. The NUL ends the text after FF C0, which gives the
    // expected type. The walk must still go on from the segment's own length, or it would miss the
    // frame header and its size.
    const ByteCase cases[] = {
        {"baseline with JFIF", kSoi + kJfif + Frame(0xC0, 640, 480) + kEoi, true, 640, 480, "JFIF"},
        {"SOF0 without APP segments", kSoi + Frame(0xC0, 3, 2) + kEoi, true, 3, 2, ""},
        {"SOF1 without APP segments", kSoi + Frame(0xC1, 3, 2) + kEoi, true, 3, 2, "1"},
        {"progressive, Exif only", kSoi + kExif + Frame(0xC2, 3, 2) + kEoi, true, 3, 2, "Exif2"},
        {"JFIF then Exif", kSoi + kJfif + kExif + Frame(0xC2, 3, 2) + kEoi, true, 3, 2, "Exif2"},
        {"Exif then JFIF: the last one counts", kSoi + kExif + kJfif + Frame(0xC0, 3, 2) + kEoi,
         true, 3, 2, "JFIF"},
        {"APP2 names nothing", kSoi + App(0xE2, "ICC_PROFILE") + Frame(0xC0, 3, 2) + kEoi, true, 3,
         2, ""},
        {"identifier cut at 8 bytes", kSoi + App(0xE1, "ABCDEFGHIJKL") + Frame(0xC1, 3, 2) + kEoi,
         true, 3, 2, "ABCDEFGH1"},
        {"identifier empty (NUL first)",
         kSoi + App(0xE0, std::string(1, '\0')) + Frame(0xC2, 3, 2) + kEoi, true, 3, 2, "2"},
        // The 8 identifier bytes are read whatever the segment's length says.
        {"short APP0 reads into the next segment",
         kSoi + Segment(0xE0, "AB") + Frame(0xC0, 3, 2) + kEoi, true, 3, 2, "AB\xFF\xC0"},
        {"largest size", kSoi + Frame(0xC0, 65535, 65535) + kEoi, true, 65535, 65535, ""},
        {"tables before the frame",
         kSoi + kJfif + Segment(0xDB, std::string(65, '\x02')) +
             Segment(0xC4, std::string(30, '\x03')) + Segment(0xDD, Bytes({0, 4})) +
             Frame(0xC0, 7, 9) + kEoi,
         true, 7, 9, "JFIF"},
        {"SOF3 lossless only", kSoi + Frame(0xC3, 3, 2) + kScan + kEoi, false, 0, 0, ""},
        {"SOF9 arithmetic", kSoi + kJfif + Frame(0xC9, 3, 2) + kScan + kEoi, false, 0, 0, ""},
        {"frame header after scan data", kSoi + kScan + Frame(0xC0, 3, 2) + kEoi, false, 0, 0, ""},
        {"fill byte before the frame", kSoi + fill + Frame(0xC0, 3, 2) + kEoi, false, 0, 0, ""},
        {"segment length 0", kSoi + Bytes({0xFF, 0xFE, 0, 0}) + Frame(0xC0, 3, 2) + kEoi, false, 0,
         0, ""},
        {"segment length 1", kSoi + Bytes({0xFF, 0xFE, 0, 1}) + Frame(0xC0, 3, 2) + kEoi, false, 0,
         0, ""},
        {"segment longer than the file", kSoi + Bytes({0xFF, 0xFE, 0xFF, 0xFF}) + kEoi, false, 0, 0,
         ""},
        {"frame header cut short", kSoi + Bytes({0xFF, 0xC0, 0, 17, 8}) + kEoi, false, 0, 0, ""},
        {"APP0 cut short", kSoi + Bytes({0xFF, 0xE0, 0, 16, 'J', 'F'}) + kEoi, false, 0, 0, ""},
        {"only SOI and EOI", kSoi + kEoi, false, 0, 0, ""},
        {"no SOI", kJfif + Frame(0xC0, 3, 2) + kEoi, false, 0, 0, ""},
        {"byte after EOI", kSoi + kJfif + Frame(0xC0, 3, 2) + kEoi + Bytes({0}), false, 0, 0, ""},
        {"EOI alone", kEoi, false, 0, 0, ""},
        {"one byte", Bytes({0xD9}), false, 0, 0, ""},
        {"empty", "", false, 0, 0, ""},
        {"text", "just some text\n", false, 0, 0, ""},
    };
    TempFolder folder;
    // A JPEG probed first leaves the type "old", so a type cleared by the walk shows.
    const std::string seed = folder / "seed";
    // The seed has to be a complete JPEG with its own NUL after "old"; otherwise the App filler
    // would join the type and the assertion on it in the loop would fail.
    WriteFile(seed, kSoi + App(0xE0, std::string("old\0", 4)) + Frame(0xC0, 1, 1) + kEoi);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "file";
        WriteFile(path, c.bytes);
        // A new probe for every row keeps the texts of one row out of the next. The file name is
        // reused, so each write replaces the previous row's bytes.
        ChGetImgSize probe;
        // Rows such as "SOF0 without APP segments" rely on this seed: they expect an empty type
        // and would see "old" if the walk had not cleared it.
        ASSERT_EQ(probe.GetJpegSize(seed).jpegType, "old");
        const ProbeResult jpeg = probe.GetJpegSize(path);
        ASSERT_EQ(jpeg.kind, c.isJpeg ? ImageKind::Jpeg : ImageKind::NotAnImage);
        if (c.isJpeg) {
            EXPECT_EQ(jpeg.width, c.width);
            EXPECT_EQ(jpeg.height, c.height);
            EXPECT_EQ(jpeg.jpegType, c.jpegType);
        }
        // The full probe goes further than the JPEG step alone: bytes rejected as a JPEG must not
        // be taken for a GIF either.
        EXPECT_EQ(probe.ProbeImage(path).kind, c.isJpeg ? ImageKind::Jpeg : ImageKind::NotAnImage);
    }
}

// A GIF header (10 bytes): the version and the logical screen size.
std::string GifHeader(const char* version, int width, int height) {
    // Exactly 6 characters are copied from version, so it must point to at least that many. The
    // sizes go low byte first, the reverse of JPEG: 320 by 200 becomes 40 01 C8 00.
    return std::string(version, 6) + Bytes({width & 0xFF, width >> 8, height & 0xFF, height >> 8});
}
// The signature is an application extension: 21 FF opens it and 0B gives the 11 bytes of the
// identifier that follows. Together that is 14 bytes, the number the search limits in the rows
// below are built on.
const std::string kNetscape = Bytes({0x21, 0xFF, 0x0B}) + "NETSCAPE2.0";
const std::string kAnimexts = Bytes({0x21, 0xFF, 0x0B}) + "ANIMEXTS1.0";
// Both bytes matter to the end test. The row with 15 bytes after the header ends in the character
// "0" and 3B, not 00 3B, and is therefore no GIF although its signature is found.
const std::string kGifTrailer = Bytes({0x00, 0x3B});

// One file and its expected answer from the GIF step. Both texts are compared for every row, even
// for files that are no GIF. The size is compared only where the version was replaced.
struct GifCase {
    const char* what;
    std::string bytes;
    bool isGif;
    int32_t width;
    int32_t height;
    std::string gifVersion;
    std::string gifAnimation;
};

TEST(ImageProbe, GifHeaderAndAnimationSearch) {
    // This stands for "version left as it was": rows that expect it are files whose header is not
    // accepted. It starts with GIF and has 6 characters so that the seed file itself passes as a
    // GIF.
    const char* const kOld = "GIFold";
    // Offsets 10 to 1033 are searched; the last signature start looked at is 1033 - 14.
    const auto padded = [](size_t windowOffset, const std::string& inside) {
        // The window covers the searched file offsets 10 to 1033, so windowOffset 0 is file offset
        // 10. The filler 01 can form neither a signature nor a trailer.
        std::string window(1024, '\x01');
        // Replacing as many bytes as are inserted keeps the window at 1024 bytes, provided
        // windowOffset plus the inserted size does not go past 1024. A window that grew would move
        // the boundary the rows test.
        window.replace(windowOffset, inside.size(), inside);
        return GifHeader("GIF89a", 320, 200) + window + kGifTrailer;
    };
    // The two boundary rows differ by one byte. At window offset 1009 the 14 signature bytes fill
    // file offsets 1019 to 1032 and are found; at 1010 they fill 1020 to 1033, all within the
    // bytes read, but 1020 is no longer a start that is looked at. In the ten-byte row the height
    // 0x3B00 is stored as 00 3B, so the header's last two bytes also serve as the trailer. The
    // 9-byte and "GIG" rows both end in 00 3B, so only their length or first letters rule them
    // out.
    const GifCase cases[] = {
        {"plain 89a", GifHeader("GIF89a", 320, 200) + Bytes({0, 0, 0}) + kGifTrailer, true, 320,
         200, "GIF89a", ""},
        {"any version text", GifHeader("GIFxyz", 1, 2) + kGifTrailer, true, 1, 2, "GIFxyz", ""},
        {"ten bytes ending 00 3B", GifHeader("GIF89a", 0x140, 0x3B00), true, 0x140, 0x3B00,
         "GIF89a", ""},
        {"largest size", GifHeader("GIF87a", 65535, 65535) + kGifTrailer, true, 65535, 65535,
         "GIF87a", ""},
        {"ANIMEXTS", GifHeader("GIF89a", 1, 1) + kAnimexts + Bytes({3, 1, 0, 0, 0}) + kGifTrailer,
         true, 1, 1, "GIF89a", "ANIMEXTS1.0"},
        {"first signature wins",
         GifHeader("GIF89a", 1, 1) + kAnimexts + kNetscape + Bytes({0}) + kGifTrailer, true, 1, 1,
         "GIF89a", "ANIMEXTS1.0"},
        {"signature at offset 10", padded(0, kNetscape), true, 320, 200, "GIF89a", "NETSCAPE2.0"},
        {"last start searched", padded(1024 - 15, kNetscape), true, 320, 200, "GIF89a",
         "NETSCAPE2.0"},
        {"signature ending on the last byte read", padded(1024 - 14, kNetscape), true, 320, 200,
         "GIF89a", ""},
        {"signature beyond the bytes read",
         padded(1023, Bytes({1})) + kNetscape + Bytes({0}) + kGifTrailer, true, 320, 200, "GIF89a",
         ""},
        {"identifier differs",
         GifHeader("GIF89a", 1, 1) + Bytes({0x21, 0xFF, 0x0B}) + "NETSCAPE2.1" + Bytes({0}) +
             kGifTrailer,
         true, 1, 1, "GIF89a", ""},
        // With 14 bytes after the header nothing is searched; with 15 the first start is.
        {"14 bytes after the header", GifHeader("GIF89a", 1, 1) + kNetscape, false, 1, 1, "GIF89a",
         ""},
        {"15 bytes after the header", GifHeader("GIF89a", 1, 1) + kNetscape + Bytes({0x3B}), false,
         1, 1, "GIF89a", "NETSCAPE2.0"},
        {"trailer missing", GifHeader("GIF89a", 1, 1) + Bytes({0, 0, 0, 0}), false, 1, 1, "GIF89a",
         ""},
        {"byte after the trailer", GifHeader("GIF89a", 1, 1) + kGifTrailer + Bytes({0}), false, 1,
         1, "GIF89a", ""},
        {"9 bytes", std::string("GIF89a\x01\x00\x3B", 9), false, 0, 0, kOld, ""},
        {"not GIF", std::string("GIG89a\x01\x00\x01\x00\x00\x3B", 12), false, 0, 0, kOld, ""},
        {"empty", "", false, 0, 0, kOld, ""},
    };
    TempFolder folder;
    // A GIF probed first leaves the version "GIFold" and an animation text, so a text kept and
    // a text cleared both show.
    const std::string seed = folder / "seed";
    WriteFile(seed, GifHeader(kOld, 1, 1) + kNetscape + Bytes({0}) + kGifTrailer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "file";
        WriteFile(path, c.bytes);
        ChGetImgSize probe;
        const ProbeResult seeded = probe.GetGifSize(seed);
        ASSERT_EQ(seeded.gifVersion, kOld);
        // Both seeded texts must be in place before the real probe. In the rows for short, foreign
        // and empty files the version then stays, while the animation text must be gone.
        ASSERT_EQ(seeded.gifAnimation, "NETSCAPE2.0");
        const ProbeResult gif = probe.GetGifSize(path);
        ASSERT_EQ(gif.kind, c.isGif ? ImageKind::Gif : ImageKind::NotAnImage);
        EXPECT_EQ(gif.gifVersion, c.gifVersion);
        EXPECT_EQ(gif.gifAnimation, c.gifAnimation);
        // Where the old version is still held, the header was not accepted, so the zeros in the
        // table are placeholders and not expected sizes.
        if (c.gifVersion != kOld) {
            EXPECT_EQ(gif.width, c.width);
            EXPECT_EQ(gif.height, c.height);
        }
        EXPECT_EQ(probe.ProbeImage(path).kind, c.isGif ? ImageKind::Gif : ImageKind::NotAnImage);

        // This probe is not seeded, so its empty text shows that nothing was searched for, not
        // that an older text was cleared. The kind must not depend on the search.
        ChGetImgSize copierProbe(GifAnimationSearch::Skip);
        EXPECT_EQ(copierProbe.GetGifSize(path).kind,
                  c.isGif ? ImageKind::Gif : ImageKind::NotAnImage);
        EXPECT_EQ(copierProbe.GetGifSize(path).gifAnimation, "");
    }
}

// --- The texts from one probe to the next ---------------------------------------------------

TEST(ImageProbe, TextsClearedOnlyWhereTheRulesSay) {
    const std::string jfif = FixturePath("cjpeg-baseline-jfif-640x480.jpg");
    const std::string animated = FixturePath("imagemagick-animated-netscape.gif");
    TempFolder folder;
    const std::string missing = folder / "missing.jpg";
    const std::string lossless = folder / "lossless.jpg";
    // SOF3 is not a frame type the probe accepts, so this file passes the JPEG start and end test
    // and is walked, yet it ends as no image.
    WriteFile(lossless, kSoi + kJfif + Frame(0xC3, 3, 2) + kScan + kEoi);

    // One probe serves the whole test, and the order of the calls is the point: each expected text
    // is either set by the call just before it or left over from an earlier one.
    ChGetImgSize probe;
    ProbeResult held = probe.ProbeImage(animated);
    ASSERT_EQ(held.kind, ImageKind::Gif);
    ASSERT_EQ(held.gifAnimation, "NETSCAPE2.0");
    // The GIF step clears the animation text only once the file is open.
    held = probe.GetGifSize(missing);
    EXPECT_EQ(held.kind, ImageKind::NotAnImage);
    EXPECT_EQ(held.gifAnimation, "NETSCAPE2.0");
    // The JPEG step clears it first thing, whatever the file.
    held = probe.GetJpegSize(missing);
    EXPECT_EQ(held.kind, ImageKind::NotAnImage);
    EXPECT_EQ(held.gifAnimation, "");

    // The failed JPEG step has just emptied the animation text. Probing the animated file again
    // puts it back, so that the JPEG probe below has something to clear.
    ASSERT_EQ(probe.ProbeImage(animated).kind, ImageKind::Gif);
    held = probe.ProbeImage(jfif);
    ASSERT_EQ(held.kind, ImageKind::Jpeg);
    EXPECT_EQ(held.jpegType, "JFIF");
    EXPECT_EQ(held.gifAnimation, "");
    EXPECT_EQ(held.gifVersion, "GIF89a"); // a JPEG probe leaves the GIF version alone

    // A GIF does not get past the JPEG start and end test, so the JPEG type stays.
    const std::string gif87 = FixturePath("imagemagick-gif87a-32x24.gif");
    held = probe.ProbeImage(gif87);
    ASSERT_EQ(held.kind, ImageKind::Gif);
    EXPECT_EQ(held.jpegType, "JFIF");
    EXPECT_EQ(held.gifVersion, "GIF87a");
    // Probed on its own, the same file carries no JPEG type.
    EXPECT_EQ(image::ProbeImage(gif87).jpegType, "");

    // A file with JPEG start and end is walked, so the type is cleared, then set by its APP0,
    // though the answer is no.
    held = probe.ProbeImage(lossless);
    ASSERT_EQ(held.kind, ImageKind::NotAnImage);
    EXPECT_EQ(held.jpegType, "JFIF");
    // Without the APP0 segment nothing sets the type again after the walk has cleared it, so the
    // cleared value itself becomes visible.
    WriteFile(lossless, kSoi + Frame(0xC3, 3, 2) + kScan + kEoi);
    // This makes sure a type is held before the lossless file is probed; an empty type afterwards
    // can then only come from clearing.
    ASSERT_EQ(probe.ProbeImage(jfif).kind, ImageKind::Jpeg);
    held = probe.ProbeImage(lossless);
    ASSERT_EQ(held.kind, ImageKind::NotAnImage);
    EXPECT_EQ(held.jpegType, "");
}

// --- Files that are not ordinary, and the files the probe leaves open -----------------------

int OpenFileCount() {
    // The count includes the "." and ".." entries and the descriptor that opendir itself holds.
    // These extras are the same on each call, so only the difference between two counts means
    // anything.
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (readdir(dir) != nullptr)
        ++count;
    closedir(dir);
    return count;
}

TEST(ImageProbe, ClosesTheFileOnEveryPath) {
    TempFolder folder;
    // The contents end the probe at different points: too short for any test, start and end only,
    // an accepted JPEG, a cut APP0, a frame type that is not accepted, a complete GIF, a GIF
    // without trailer and a GIF shorter than its header.
    const std::vector<std::string> contents = {
        "",
        Bytes({0xFF}),
        kSoi + kEoi,
        kSoi + kJfif + Frame(0xC0, 3, 2) + kEoi,
        kSoi + Bytes({0xFF, 0xE0, 0, 16}) + kEoi,
        kSoi + Frame(0xC3, 3, 2) + kScan + kEoi,
        GifHeader("GIF89a", 1, 1) + kNetscape + Bytes({0}) + kGifTrailer,
        GifHeader("GIF89a", 1, 1),
        std::string("GIF89", 5),
    };
    // The missing path cannot be opened, and the folder exists but is no regular file, so these
    // two cover the ways out before any header is read.
    std::vector<std::string> paths = {folder / "missing", folder.Path()};
    for (size_t i = 0; i < contents.size(); ++i) {
        paths.push_back(folder / ("file" + std::to_string(i)));
        WriteFile(paths.back(), contents[i]);
    }
    ChGetImgSize probe;
    ChGetImgSize copierProbe(GifAnimationSearch::Skip);
    // The count is taken after both probes are constructed and the files are written, so only what
    // the probe calls leave open can change it.
    const int before = OpenFileCount();
    // OpenFileCount answers -1 when it cannot read the folder. Without this check two failures
    // would compare equal below and the test would pass without having counted anything.
    ASSERT_GT(before, 0);
    for (int round = 0; round < 3; ++round) {
        for (const auto& path : paths) {
            probe.ProbeImage(path);
            // Calling the GIF step directly also sends the files that are JPEGs through it, so its
            // early exits are covered whatever ProbeImage decides first.
            probe.GetGifSize(path);
            copierProbe.ProbeImage(path);
        }
    }
    EXPECT_EQ(OpenFileCount(), before);
}

TEST(ImageProbe, FolderAndFifoAreNoImages) {
    TempFolder folder;
    const std::string fifo = folder / "pipe";
    // Opening a FIFO for reading normally waits until a writer appears. A probe that did so would
    // hang this test instead of failing an expectation.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer must not block the probe.
    EXPECT_EQ(image::ProbeImage(fifo).kind, ImageKind::NotAnImage);
    EXPECT_EQ(image::ProbeImage(folder.Path()).kind, ImageKind::NotAnImage);
}

// Segments of the largest length, written sparsely, carry the frame header past 4 GiB: the
// skips must add up in 64 bits.
TEST(ImageProbe, FrameHeaderBeyondFourGibibytes) {
    TempFolder folder;
    const std::string path = folder / "huge.jpg";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // A short write counts as a failure, just like an error, because a comment header written only
    // in part would break the chain of segments.
    const auto writeAt = [fd](const std::string& bytes, off_t offset) {
        return ::pwrite(fd, bytes.data(), bytes.size(), offset) ==
               static_cast<ssize_t>(bytes.size());
    };
    bool written = writeAt(kSoi, 0);
    off_t offset = 2;
    // The shift is done in off_t, since shifting a plain int by 32 is undefined. The extra 12345
    // bytes make sure that the frame header lies clearly past the 4 GiB mark and not on it.
    const off_t beyond = (off_t{1} << 32) + 12345;
    // Only the marker and the length 65535 are written for each comment. The rest of its payload
    // stays a hole that reads as zeros, so the file needs far less disk space than its length
    // suggests.
    const std::string comment = Bytes({0xFF, 0xFE, 0xFF, 0xFF});
    while (written && offset < beyond) {
        written = writeAt(comment, offset);
        // The two marker bytes are not part of the length, so each segment takes 65537 bytes.
        // Starting at 2, the loop stops after 65536 segments at offset 4295032834. A sum kept in
        // 32 bits would arrive at 65538, inside the first comment's hole, and find no marker
        // there.
        offset += 2 + 0xFFFF;
    }
    // The end marker has to be the last thing in the file, because a file without it fails the
    // JPEG end test before any segment is walked.
    const std::string tail = Frame(0xC0, 4321, 1234) + kEoi;
    written = written && writeAt(tail, offset);
    ::close(fd);
    // A file system that refuses such a size says nothing about the probe, so the test is skipped
    // and not failed.
    if (!written)
        GTEST_SKIP() << "cannot write a sparse file this large here";

    const ProbeResult jpeg = image::ProbeImage(path);
    EXPECT_EQ(jpeg.kind, ImageKind::Jpeg);
    EXPECT_EQ(jpeg.width, 4321);
    EXPECT_EQ(jpeg.height, 1234);
}

} // namespace

// --- The Exif orientation ---------------------------------------------------------------------

// Exif blocks (the APP1 payload: "Exif" 00 00 and a TIFF block) built field by field in one
// byte order.
struct Tiff {
    bool bigEndian;

    // Only the low 16 bits are written. The tag 0x0112 becomes 01 12 in big-endian order and 12 01
    // in little-endian order.
    std::string U16(uint32_t v) const {
        return bigEndian ? Bytes({int(v >> 8 & 0xFF), int(v & 0xFF)})
                         : Bytes({int(v & 0xFF), int(v >> 8 & 0xFF)});
    }
    // The order of the two halves has to follow the byte order as well. The offset 8 is 00 00 00
    // 08 in big-endian and 08 00 00 00 in little-endian order.
    std::string U32(uint32_t v) const {
        return bigEndian ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
    }
    // The header is 8 bytes long: byte order mark, the number 42 and the offset of IFD0. Offsets
    // count from the first byte of this header, not from the "Exif" identifier 6 bytes earlier.
    std::string Header(uint32_t ifd0) const {
        return std::string(bigEndian ? "MM" : "II") + U16(42) + U32(ifd0);
    }
    // An entry whose value fits its 4 bytes: a SHORT stands in the first two.
    std::string Entry(uint32_t tag, uint32_t type, uint32_t count, uint32_t value) const {
        // An entry is always 12 bytes. Writing a big-endian SHORT with U32 would give 00 00 00 06,
        // and a reader that takes the first two bytes would then see 0 and not 6.
        return U16(tag) + U16(type) + U32(count) + (type == 3 ? U16(value) + U16(0) : U32(value));
    }
    std::string Orientation(uint32_t value) const { return Entry(0x0112, 3, 1, value); }
    // The count always matches the entries given, and the result is 2 + 12 * n + 4 bytes long.
    // Cases with a false count or a missing next offset therefore join the pieces by hand.
    std::string Ifd(const std::vector<std::string>& entries, uint32_t next) const {
        std::string ifd = U16(static_cast<uint32_t>(entries.size()));
        for (const auto& e : entries)
            ifd += e;
        return ifd + U32(next);
    }
};
const Tiff kMotorola{true};
const Tiff kIntel{false};
const std::string kExifId("Exif\0\0", 6);

// IFD0 right after the header.
std::string ExifWith(const Tiff& t, const std::vector<std::string>& entries, uint32_t next = 0) {
    // IFD0 is put at offset 8 because the header is 8 bytes long. A next offset of 0 ends the
    // chain of directories.
    return kExifId + t.Header(8) + t.Ifd(entries, next);
}

// An APP1 payload and the orientation expected from it. 1 is the answer whenever no usable value
// from 1 to 8 is found, which is why the positive cases use other values.
struct ExifCase {
    const char* what;
    std::string block;
    int32_t orientation;
};

// Each block is read on its own from a buffer of exactly its size (so a sanitizer build catches
// any read past it), and as the APP1 segment of a JPEG, where the probe's answers stay as before.
TEST(ImageProbe, ExifOrientationAndDamagedBlocks) {
    // The value of this entry is an offset, 0x4A or 74, which lies outside these small blocks.
    // Reading the orientation must not depend on the data of other entries being there.
    const std::string resolution = kMotorola.Entry(0x011A, 5, 1, 0x4A);
    // Four characters including the final NUL fit into the entry's own value field, so no offset
    // is involved. They are packed low byte first because the entry is little-endian.
    const std::string make = kIntel.Entry(0x010F, 2, 4, 0x004E4F43);
    // This comes to 26, counted from the TIFF header like the other offsets. It is right only for
    // an IFD0 with exactly one entry.
    const uint32_t ifd1At = 8 + 2 + 12 + 4; // after an IFD0 of one entry
    // In "value in the other byte order" the whole entry is little-endian, so its tag bytes 12 01
    // read as 0x1201 and match nothing. With an IFD0 offset of 0 the header serves as the
    // directory: entries then start at 2 and 14 in a block of 20 bytes, so the real entry at 8 is
    // never lined up. The offset 0xFFFFFFFE becomes 0 if 2 is added in 32 bits, so bounds must be
    // tested without such a wrap.
    const ExifCase cases[] = {
        {"big-endian 6", ExifWith(kMotorola, {kMotorola.Orientation(6)}), 6},
        {"little-endian 8", ExifWith(kIntel, {kIntel.Orientation(8)}), 8},
        {"after other entries", ExifWith(kMotorola, {resolution, kMotorola.Orientation(3)}), 3},
        {"little-endian 2 after a text entry", ExifWith(kIntel, {make, kIntel.Orientation(2)}), 2},
        {"5", ExifWith(kIntel, {kIntel.Orientation(5)}), 5},
        {"7", ExifWith(kMotorola, {kMotorola.Orientation(7)}), 7},
        {"IFD0 further on",
         kExifId + kIntel.Header(20) + std::string(12, '\0') +
             kIntel.Ifd({kIntel.Orientation(4)}, 0),
         4},
        {"no Orientation entry", ExifWith(kMotorola, {resolution}), 1},
        {"no entries", ExifWith(kIntel, {}), 1},
        {"value 0", ExifWith(kIntel, {kIntel.Orientation(0)}), 1},
        {"value 9", ExifWith(kMotorola, {kMotorola.Orientation(9)}), 1},
        {"value in the other byte order", ExifWith(kMotorola, {kIntel.Orientation(6)}), 1},
        {"type LONG", ExifWith(kIntel, {kIntel.Entry(0x0112, 4, 1, 6)}), 1},
        {"count 2", ExifWith(kIntel, {kIntel.Entry(0x0112, 3, 2, 6)}), 1},
        {"count that overflows 32 bits", ExifWith(kIntel, {kIntel.Entry(0x0112, 3, 0xFFFFFFFF, 6)}),
         1},
        {"unknown byte order", "Exif" + Bytes({0, 0}) + "IM" + ExifWith(kIntel, {}).substr(8), 1},
        {"TIFF magic 43",
         kExifId + "II" + kIntel.U16(43) + kIntel.U32(8) + kIntel.Ifd({kIntel.Orientation(6)}, 0),
         1},
        {"identifier Exif 00 01",
         std::string("Exif\0\1", 6) + kIntel.Header(8) + kIntel.Ifd({kIntel.Orientation(6)}, 0), 1},
        {"header cut short", kExifId + "II" + kIntel.U16(42) + Bytes({8, 0}), 1},
        {"identifier only", kExifId, 1},
        {"empty", "", 1},
        // Offsets and counts that lead outside the block.
        {"IFD0 offset past the end", kExifId + kMotorola.Header(0xFFFFFFFF), 1},
        {"IFD0 offset that wraps 32 bits",
         kExifId + kIntel.Header(0xFFFFFFFE) + kIntel.Ifd({kIntel.Orientation(6)}, 0), 1},
        {"IFD0 count on the last byte", kExifId + kIntel.Header(8) + Bytes({1}), 1},
        // An entry count that runs past the block: the entries wholly inside it are read, as
        // browsers read them; one cut short by the block's end is not.
        {"entry count 65535 with the tag first",
         kExifId + kIntel.Header(8) + kIntel.U16(0xFFFF) + kIntel.Orientation(6), 6},
        {"entry count 2 with one entry and no next offset",
         kExifId + kMotorola.Header(8) + kMotorola.U16(2) + kMotorola.Orientation(8), 8},
        {"entry count 40 with the tag third",
         kExifId + kIntel.Header(8) + kIntel.U16(40) + make + make + kIntel.Orientation(3) +
             std::string(5, '\0'),
         3},
        {"entry count 3, the tag cut short by the block's end",
         kExifId + kIntel.Header(8) + kIntel.U16(3) + make + kIntel.Orientation(6).substr(0, 11),
         1},
        {"entry count 3, the tag's value cut short by one byte",
         kExifId + kMotorola.Header(8) + kMotorola.U16(3) + resolution +
             kMotorola.Orientation(5).substr(0, 9),
         1},
        {"second entry cut short",
         kExifId + kMotorola.Header(8) + kMotorola.U16(2) + kMotorola.Orientation(6) +
             kMotorola.Orientation(6).substr(0, 11),
         6},
        {"IFD0 read from the header itself", kExifId + kIntel.Header(0) + kIntel.Orientation(6), 1},
        // Only IFD0 is read: its next offset, even one that loops, is never followed.
        {"next IFD loops to IFD0", ExifWith(kIntel, {make}, 8), 1},
        {"next IFD loops to itself, tag in IFD0",
         ExifWith(kMotorola, {kMotorola.Orientation(6)}, 8), 6},
        {"Orientation only in IFD1 (the thumbnail's)",
         ExifWith(kIntel, {make}, ifd1At) + kIntel.Ifd({kIntel.Orientation(6)}, ifd1At), 1},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For the empty block data() may be a null pointer with size 0, so ExifOrientation must
        // not read anything before it has checked the size.
        const std::vector<unsigned char> exact(c.block.begin(), c.block.end());
        EXPECT_EQ(image::ExifOrientation(exact.data(), exact.size()), c.orientation);

        const std::string path = folder / "photo.jpg";
        WriteFile(path, kSoi + kJfif + Segment(0xE1, c.block) + Frame(0xC0, 40, 30) + kEoi);
        const ProbeResult probed = image::ProbeImage(path);
        // However damaged the Exif block is, the file stays a JPEG with its size; only the
        // orientation falls back to 1.
        ASSERT_EQ(probed.kind, ImageKind::Jpeg);
        EXPECT_EQ(probed.orientation, c.orientation);
        EXPECT_EQ(probed.width, 40);
        EXPECT_EQ(probed.height, 30);
        // This is a test for "starts with". The identifier text ends at the first NUL, so even
        // "Exif" 00 01 gives the type "Exif". The empty block is left out because the identifier
        // bytes are then taken from the segment after it.
        if (c.block.rfind("Exif", 0) == 0) {
            EXPECT_EQ(probed.jpegType, "Exif");
        }
        // Skipping the animation search must not skip the Exif reading too.
        EXPECT_EQ(image::ProbeImage(path, GifAnimationSearch::Skip).orientation, c.orientation);
    }
}

// Which APP1 segment is read, and that its length bounds the read: an IFD placed just past a
// segment's end, where a careless reader would find it, never counts.
TEST(ImageProbe, ExifOrientationReadsOnlyInsideTheFirstExifSegment) {
    const Tiff& t = kMotorola;
    // The value is 6 so that a block read by mistake shows up against the default answer of 1.
    const std::string upright = ExifWith(t, {t.Orientation(6)});
    const std::string frame = Frame(0xC0, 40, 30);
    // A comment segment's payload starts 4 bytes after the previous segment's end.
    const std::string ifdInComment = Segment(0xFE, t.Ifd({t.Orientation(6)}, 0));
    // For these files the kind and orientation are compared, but neither size nor type. isJpeg is
    // false for the GIF row as well, which the check in the loop allows for.
    struct FileCase {
        const char* what;
        std::string bytes;
        bool isJpeg;
        int32_t orientation;
    };
    // In the row with the offset into a comment, the TIFF block is only its 8-byte header. The
    // comment's marker and length take offsets 8 to 11, so offset 12 hits a complete IFD with
    // orientation 6; the answer 1 shows that the segment's end was respected. An APP1 with length
    // 2 is empty but valid and the walk goes on, while length 0 ends the walk and the file is no
    // image.
    const FileCase cases[] = {
        {"Exif APP1 after JFIF", kSoi + kJfif + Segment(0xE1, upright) + frame + kEoi, true, 6},
        {"Exif APP1 without JFIF, progressive",
         kSoi + Segment(0xE1, upright) + Frame(0xC2, 40, 30) + kEoi, true, 6},
        {"XMP APP1 first, then Exif",
         kSoi + Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33)) +
             Segment(0xE1, upright) + frame + kEoi,
         true, 6},
        {"only the first Exif segment is read",
         kSoi + Segment(0xE1, ExifWith(t, {})) + Segment(0xE1, upright) + frame + kEoi, true, 1},
        {"Exif in APP0 is not read", kSoi + Segment(0xE0, upright) + frame + kEoi, true, 1},
        {"Exif after the frame header is not reached", kSoi + frame + Segment(0xE1, upright) + kEoi,
         true, 1},
        {"IFD0 offset pointing past the segment into a comment",
         kSoi + Segment(0xE1, kExifId + t.Header(12)) + ifdInComment + frame + kEoi, true, 1},
        {"zero-length APP1 before an Exif comment",
         kSoi + Segment(0xE1, "") + Segment(0xFE, upright) + frame + kEoi, true, 1},
        {"APP1 holding only the identifier, TIFF block in the next segment",
         kSoi + Segment(0xE1, kExifId) + Segment(0xFE, upright.substr(6)) + frame + kEoi, true, 1},
        {"APP1 of length 0", kSoi + Bytes({0xFF, 0xE1, 0, 0}) + upright + frame + kEoi, false, 1},
        {"Exif segment cut short by the end of the file",
         kSoi + Segment(0xE1, upright).substr(0, 20) + kEoi, false, 1},
        {"a GIF", GifHeader("GIF89a", 4, 3) + upright + kGifTrailer, false, 1},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "photo.jpg";
        WriteFile(path, c.bytes);
        const ProbeResult probed = image::ProbeImage(path);
        // The GIF row is an image although isJpeg is false, so files starting with "GIF" are
        // expected to be recognised too.
        EXPECT_EQ(probed.kind != ImageKind::NotAnImage, c.isJpeg || c.bytes.rfind("GIF", 0) == 0);
        // The orientation is compared for rejected files as well: they have to answer 1, not a
        // value picked up before the walk failed.
        EXPECT_EQ(probed.orientation, c.orientation);
    }
}
