// The probe on JPEG files whose last two bytes are not the end marker: a camera's padding after
// it, a phone's motion photo with a video appended, a file cut short. Without more types none is
// an image (as always); with more types a file is one when its markers lead past the frame to a
// scan and an end marker follows, and its size is the frame's. Each case is probed from a file
// and from its bytes in memory, which must agree.
#include "image/probe/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using image::ImageKind;
using image::ImageTypes;
constexpr image::ImageKind JpegImage = image::ImageKind::Jpeg;
constexpr image::ImageKind NotAnImage = image::ImageKind::NotAnImage;
using testsupport::TempFolder;

const std::string kSoi("\xFF\xD8", 2);
const std::string kEoi("\xFF\xD9", 2);

std::string Segment(unsigned char marker, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    std::string s = {'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)};
    return s + payload;
}

std::string App0() {
    return Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
}

// A baseline (C0) or progressive (C2) frame of three components.
std::string Frame(int width, int height, unsigned char marker = 0xC0) {
    std::string p = {'\x08',
                     static_cast<char>(height >> 8),
                     static_cast<char>(height & 0xFF),
                     static_cast<char>(width >> 8),
                     static_cast<char>(width & 0xFF),
                     '\x03'};
    p += std::string("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9);
    return Segment(marker, p);
}

// A Huffman table whose payload holds the bytes FF D9: skipped by its length, never taken for the
// end.
std::string Tables() {
    std::string p(1, '\x00');
    p += std::string(15, '\x00');
    p += '\x02';
    p += std::string("\xFF\xD9", 2);
    return Segment(0xC4, p);
}

std::string ScanHeader() {
    return Segment(0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
}

// Entropy-coded data with a stuffed FF (FF 00), restart markers (FF D0, FF D7) and fill bytes
// before one of them.
std::string ScanData() {
    return std::string("\x12\x34\xFF\x00\x56\xFF\xD0\x78\x9A\xFF\xFF\xD7\xBC\xDE", 14);
}

std::string Picture(int width, int height) {
    return kSoi + App0() + Frame(width, height) + Tables() + ScanHeader() + ScanData() + kEoi;
}

// Two scans with a table between them, as a progressive picture has.
std::string Progressive(int width, int height) {
    return kSoi + App0() + Frame(width, height, 0xC2) + Tables() + ScanHeader() + ScanData() +
           Tables() + ScanHeader() + ScanData() + kEoi;
}

// A phone's motion photo: the picture, then an MP4 file (an ftyp box and a media box whose
// bytes hold markers of every kind, the end marker too).
std::string MotionPhoto(int width, int height) {
    std::string video = std::string("\x00\x00\x00\x18\x66typmp42\x00\x00\x00\x00mp42isom", 24);
    video += std::string("\x00\x00\x00\x10mdat\xFF\xD8\xFF\xD9\xFF\xC0\x00\x00", 16);
    return Picture(width, height) + video;
}

struct Case {
    const char* name;
    std::string bytes;
    ImageKind kindWithMore;
    int width;
    int height;
};

std::vector<Case> Cases() {
    const std::string picture = Picture(4032, 3024);
    return {
        {"ends with its end marker", picture, JpegImage, 4032, 3024},
        {"padded with zeros", picture + std::string(4096, '\0'), JpegImage, 4032, 3024},
        {"padded with one byte", picture + std::string(1, '\xFF'), JpegImage, 4032, 3024},
        {"motion photo", MotionPhoto(4000, 3000), JpegImage, 4000, 3000},
        {"progressive, padded", Progressive(640, 480) + std::string(100, '\0'), JpegImage, 640,
         480},
        {"cut short in its scan", picture.substr(0, picture.size() - 6), NotAnImage, 0, 0},
        {"cut short after its frame", kSoi + App0() + Frame(800, 600) + std::string(64, '\0'),
         NotAnImage, 0, 0},
        {"end marker before any scan",
         kSoi + App0() + Frame(800, 600) + kEoi + std::string(8, '\0'), NotAnImage, 0, 0},
        {"a table's length runs past the end",
         kSoi + Frame(800, 600) + std::string("\xFF\xC4\xFF\xF0\xFF\xD9\x00", 7), NotAnImage, 0, 0},
        {"no start marker", picture.substr(2) + std::string(4, '\0'), NotAnImage, 0, 0},
    };
}

void ExpectProbe(const image::ProbeResult& result, ImageKind kind, int width, int height) {
    EXPECT_EQ(result.kind, kind);
    EXPECT_EQ(result.width, width);
    EXPECT_EQ(result.height, height);
}

} // namespace

TEST(JpegEndAfterScan, WithMoreTypesTheMarkersDecideAndTheFileAndItsBytesAgree) {
    TempFolder tmp;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / "picture.jpg";
        testsupport::WriteFile(path, c.bytes);
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        ExpectProbe(image::ProbeImage(path, image::GifAnimationSearch::Skip, ImageTypes::More),
                    c.kindWithMore, c.width, c.height);
        ExpectProbe(image::ProbeImageBytes(data, c.bytes.size(), image::GifAnimationSearch::Skip,
                                            ImageTypes::More),
                    c.kindWithMore, c.width, c.height);
    }
}

TEST(JpegEndAfterScan, WithoutMoreTypesOnlyAFileEndingWithItsEndMarkerIsAJpeg) {
    TempFolder tmp;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const bool endsWithMarker =
            c.bytes.size() >= 2 && c.bytes.substr(c.bytes.size() - 2) == kEoi;
        const std::string path = tmp / "picture.jpg";
        testsupport::WriteFile(path, c.bytes);
        const image::ProbeResult result = image::ProbeImage(path);
        EXPECT_EQ(result.kind,
                  endsWithMarker && c.kindWithMore == JpegImage ? JpegImage : NotAnImage);
        if (!endsWithMarker) {
            EXPECT_EQ(result.width, 0);
        }
    }
}

TEST(JpegEndAfterScan, AFileThatIsNoImageLeavesTheHeldTypeTextAndTheFrameKindIsRead) {
    TempFolder tmp;
    const std::string good = tmp / "good.jpg";
    const std::string padded = tmp / "padded.jpg";
    const std::string cut = tmp / "cut.jpg";
    testsupport::WriteFile(good, Picture(10, 10));
    testsupport::WriteFile(padded, Progressive(20, 10) + std::string(16, '\0'));
    const std::string picture = Picture(30, 10);
    testsupport::WriteFile(cut, picture.substr(0, picture.size() - 4));
    image::ChGetImgSize probe(image::GifAnimationSearch::Search, ImageTypes::More);
    EXPECT_EQ(probe.ProbeImage(good).jpegType, "JFIF");
    // A progressive frame marks the type text, as for a file that ends with its end marker.
    EXPECT_EQ(probe.ProbeImage(padded).jpegType, "JFIF2");
    const image::ProbeResult after = probe.ProbeImage(cut);
    EXPECT_EQ(after.kind, NotAnImage);
    EXPECT_EQ(after.jpegType, "JFIF2");
}
