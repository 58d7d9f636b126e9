// The image header probe over every file of the real-world corpus (many of them damaged). Each
// answer is checked against a second reading of the same bytes held in memory, and against the
// corpus manifest: its first and last bytes, and the size ImageMagick's identify reported.
#include "image/probe/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using image::ChGetImgSize;
using image::ImageKind;
using image::ProbeResult;

uint8_t At(const std::string& bytes, size_t i) {
    return static_cast<uint8_t>(bytes[i]);
}

std::string Hex(const std::string& bytes, size_t from, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
        text.push_back(digits[At(bytes, i) >> 4]);
        text.push_back(digits[At(bytes, i) & 0xF]);
    }
    return text;
}

// What the rules give for one file, read from memory.
struct Expected {
    ImageKind kind = image::ImageKind::NotAnImage;
    int32_t width = 0;
    int32_t height = 0;
    bool jpegWalked = false; // the start and end test passed, so JpegType was cleared and set
    std::string jpegType;
    bool gifHeaderRead = false;
    std::string gifVersion;
    std::string gifAnimation;
};

// Text up to the first NUL of a byte run.
std::string UpToNul(const std::string& bytes, size_t from, size_t count) {
    const std::string run = bytes.substr(from, count);
    return run.substr(0, run.find('\0'));
}

bool ReadJpeg(const std::string& b, Expected& e) {
    const size_t n = b.size();
    if (n < 2 || At(b, n - 2) != 0xFF || At(b, n - 1) != 0xD9 || At(b, 0) != 0xFF ||
        At(b, 1) != 0xD8)
        return false;
    e.jpegWalked = true;
    size_t pos = 2;
    for (;;) {
        if (pos + 2 > n || At(b, pos) != 0xFF)
            return false;
        const uint8_t marker = At(b, pos + 1);
        pos += 2;
        if (marker >= 0xC0 && marker <= 0xC2) {
            if (pos + 7 > n)
                return false;
            e.height = At(b, pos + 3) * 256 + At(b, pos + 4);
            e.width = At(b, pos + 5) * 256 + At(b, pos + 6);
            if (marker != 0xC0)
                e.jpegType += marker == 0xC1 ? "1" : "2";
            return true;
        }
        if (marker == 0xE0 || marker == 0xE1) {
            if (pos + 10 > n)
                return false;
            e.jpegType = UpToNul(b, pos + 2, 8);
        }
        if (pos + 2 > n)
            return false;
        const size_t length = At(b, pos) * 256 + At(b, pos + 1);
        if (length < 2)
            return false;
        pos += length;
    }
}

bool ReadGif(const std::string& b, Expected& e) {
    const size_t n = b.size();
    if (n < 10 || b.compare(0, 3, "GIF") != 0)
        return false;
    e.gifHeaderRead = true;
    e.gifVersion = UpToNul(b, 0, 6);
    e.width = At(b, 6) + 256 * At(b, 7);
    e.height = At(b, 8) + 256 * At(b, 9);
    const std::string window = b.substr(10, 1024);
    size_t first = std::string::npos;
    for (const char* identifier : {"NETSCAPE2.0", "ANIMEXTS1.0"}) {
        const std::string signature = std::string("\x21\xFF\x0B", 3) + identifier;
        const size_t at = window.find(signature);
        // Found only when the signature's last byte is not the last byte read.
        if (at != std::string::npos && at + signature.size() < window.size())
            first = std::min(first, at);
    }
    if (first != std::string::npos)
        e.gifAnimation = window.substr(first + 3, 11);
    return At(b, n - 2) == 0x00 && At(b, n - 1) == 0x3B;
}

Expected ReadByRules(const std::string& bytes) {
    Expected e;
    if (ReadJpeg(bytes, e)) {
        e.kind = image::ImageKind::Jpeg;
        return e;
    }
    if (ReadGif(bytes, e))
        e.kind = image::ImageKind::Gif;
    return e;
}

struct ManifestRow {
    std::string first2;
    std::string last2;
    std::vector<std::string> identify; // format, width, height, scene, page width, page height
};

// manifest.tsv beside the images folder, keyed by the path below the corpus folder.
std::map<std::string, ManifestRow> ReadManifest(const fs::path& imagesFolder) {
    std::map<std::string, ManifestRow> rows;
    std::ifstream in(imagesFolder.parent_path() / "manifest.tsv");
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        if (fields.size() < 10)
            continue;
        ManifestRow row;
        row.first2 = fields[8];
        row.last2 = fields[9];
        std::stringstream identify(fields[5]);
        while (identify >> field)
            row.identify.push_back(field);
        rows[fields[0]] = row;
    }
    return rows;
}

TEST(ImageProbeCorpus, EveryFileAnsweredByTheRules) {
    const std::string corpus = testsupport::CorpusFolder();
    if (corpus.empty())
        GTEST_SKIP() << "the image corpus is not here";
    const fs::path folder(corpus);
    const auto manifest = ReadManifest(folder);

    int files = 0, jpegs = 0, gifs = 0, animated = 0, sizeChecked = 0, moreTypes = 0;
    // Two files probed before each corpus file leave the JPEG type "unset" and the GIF version
    // "GIFset", so a text the corpus file rewrites and one it leaves alone both show.
    const testsupport::TempFolder seeds;
    const std::string jpegSeed = seeds / "seed.jpg";
    const std::string gifSeed = seeds / "seed.gif";
    testsupport::WriteFile(jpegSeed, std::string("\xFF\xD8\xFF\xE0\x00\x10unset\0", 12) +
                                         std::string(8, '\x01') +
                                         std::string("\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01"
                                                     "\x01\x01\x11\x00\xFF\xD9",
                                                     15));
    testsupport::WriteFile(gifSeed, std::string("GIFset\x01\x00\x01\x00\x00\x3B", 12));
    ChGetImgSize probe;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const std::string bytes = testsupport::ReadFile(path);
        const Expected expected = ReadByRules(bytes);

        ASSERT_EQ(probe.ProbeImage(jpegSeed).jpegType, "unset");
        ASSERT_EQ(probe.ProbeImage(gifSeed).gifVersion, "GIFset");
        const ProbeResult result = probe.ProbeImage(path);
        const ImageKind kind = result.kind;
        const int32_t width = result.width;
        const int32_t height = result.height;
        ASSERT_EQ(kind, expected.kind);
        if (kind != image::ImageKind::NotAnImage) {
            EXPECT_EQ(width, expected.width);
            EXPECT_EQ(height, expected.height);
        }
        EXPECT_EQ(result.jpegType, expected.jpegWalked ? expected.jpegType : "unset");
        EXPECT_EQ(result.gifVersion, expected.gifHeaderRead ? expected.gifVersion : "GIFset");
        // After a JPEG answer the GIF step never ran, so no animation text.
        EXPECT_EQ(result.gifAnimation, kind == image::ImageKind::Jpeg ? "" : expected.gifAnimation);

        const ProbeResult copier = image::ProbeImage(path, image::GifAnimationSearch::Skip);
        EXPECT_EQ(copier.kind, kind);
        EXPECT_EQ(copier.gifAnimation, "");
        if (kind != image::ImageKind::NotAnImage) {
            EXPECT_EQ(copier.width, width);
            EXPECT_EQ(copier.height, height);
        }

        // Asked for more types, the probe answers alike for every file the JPEG and GIF readers
        // took; of the rest (many damaged) it takes only what another kind's reader recognises,
        // checked against identify below.
        const ProbeResult more =
            image::ProbeImage(path, image::GifAnimationSearch::Search, image::ImageTypes::More);
        if (kind != image::ImageKind::NotAnImage || more.kind == image::ImageKind::NotAnImage) {
            EXPECT_EQ(more.kind, kind);
            EXPECT_EQ(more.width, width);
            EXPECT_EQ(more.height, height);
            EXPECT_FALSE(more.animated);
        }

        jpegs += kind == image::ImageKind::Jpeg;
        gifs += kind == image::ImageKind::Gif;
        animated += !expected.gifAnimation.empty() && kind == image::ImageKind::Gif;

        // The manifest was written by other tools from the same files.
        const std::string relative = fs::relative(entry.path(), folder.parent_path()).string();
        const auto row = manifest.find(relative);
        if (row == manifest.end())
            continue;
        EXPECT_EQ(row->second.first2, Hex(bytes, 0, 2));
        EXPECT_EQ(row->second.last2, Hex(bytes, bytes.size() < 2 ? 0 : bytes.size() - 2, 2));
        const auto& identify = row->second.identify;
        if (identify.size() != 6 || identify[1] == "0")
            continue; // identify could not read the file
        if (kind == image::ImageKind::Gif && identify[0] == "GIF") {
            // The probe gives the logical screen, identify's page size.
            EXPECT_EQ(std::to_string(width), identify[4]);
            EXPECT_EQ(std::to_string(height), identify[5]);
            ++sizeChecked;
        }
        if (kind == image::ImageKind::NotAnImage && more.kind != image::ImageKind::NotAnImage) {
            // A JPEG with data after its end marker is one only with more types.
            if (more.kind == image::ImageKind::Jpeg) {
                EXPECT_EQ(Hex(bytes, 0, 2), "ffd8");
                EXPECT_NE(Hex(bytes, bytes.size() - 2, 2), "ffd9");
            }
            const std::map<std::string, ImageKind> kinds = {{"JPEG", image::ImageKind::Jpeg},
                                                            {"PNG", image::ImageKind::Png},
                                                            {"WEBP", image::ImageKind::Webp},
                                                            {"HEIC", image::ImageKind::Heic},
                                                            {"AVIF", image::ImageKind::Avif}};
            const auto named = kinds.find(identify[0]);
            EXPECT_TRUE(named != kinds.end() && named->second == more.kind) << identify[0];
            EXPECT_EQ(std::to_string(more.width), identify[1]);
            EXPECT_EQ(std::to_string(more.height), identify[2]);
            ++moreTypes;
        }
        if (kind == image::ImageKind::Jpeg && (identify[0] == "JPEG" || identify[0] == "JPG")) {
            EXPECT_EQ(std::to_string(width), identify[1]);
            EXPECT_EQ(std::to_string(height), identify[2]);
            ++sizeChecked;
        }
    }
    std::printf("corpus: %d files, %d JPEG, %d GIF (%d animated), %d sizes matched identify, "
                "%d taken only with more types\n",
                files, jpegs, gifs, animated, sizeChecked, moreTypes);
    EXPECT_GT(files, 0);
}

} // namespace
