// Small images for tests: the committed fixtures, pictures of one colour, and JPEG headers of any
// claimed size made by patching a fixture's frame header (the probe reads only headers).
#pragma once

#include <cstdint>
#include <string>

#include "image/codec/rgb_image.h"
#include "tests/support/temp_folder.h"

namespace listertest {

inline std::string FixturePath(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/fixtures/" + name;
}

inline std::string Fixture(const std::string& name) {
    return testsupport::ReadFile(FixturePath(name));
}

// A picture of one colour, as a preview or a source to draw.
inline image::RgbImage Solid(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    image::RgbImage image;
    image.width = width;
    image.height = height;
    for (int32_t i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {r, g, b});
    return image;
}

// The baseline fixture with its frame header claiming width x height.
inline std::string JpegClaiming(int width, int height) {
    std::string data = Fixture("baseline-160x120.jpg");
    std::size_t i = 2;
    while (i + 9 < data.size()) {
        const auto marker = static_cast<unsigned char>(data[i + 1]);
        const std::size_t length = (static_cast<unsigned char>(data[i + 2]) << 8) |
                                   static_cast<unsigned char>(data[i + 3]);
        if (marker == 0xC0) {
            data[i + 5] = static_cast<char>(height >> 8);
            data[i + 6] = static_cast<char>(height & 0xFF);
            data[i + 7] = static_cast<char>(width >> 8);
            data[i + 8] = static_cast<char>(width & 0xFF);
            break;
        }
        i += 2 + length;
    }
    return data;
}

// JPEG data with its comment (COM) segments before the picture data left out: the reduced files
// of two runs over copies of the same folder differ only in the mark, which records each copy's
// own file times. Other data is returned as it is.
inline std::string WithoutComments(const std::string& jpeg) {
    if (jpeg.size() < 2 || jpeg.compare(0, 2, "\xFF\xD8") != 0)
        return jpeg;
    std::string kept = jpeg.substr(0, 2);
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker == 0xDA)
            break;
        const std::size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) |
                                   static_cast<unsigned char>(jpeg[i + 3]);
        if (marker != 0xFE)
            kept += jpeg.substr(i, 2 + length);
        i += 2 + length;
    }
    return i <= jpeg.size() ? kept + jpeg.substr(i) : jpeg;
}

} // namespace listertest
