// A plain 8-bit RGB picture: the preview the window shows and the buffer the reduced image
// maker draws into. Rows are packed, top row first, three bytes per pixel (R, G, B).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // width * height * 3 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 3; }
    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<std::size_t>(y) * RowBytes(); }
    const uint8_t* Row(int32_t y) const {
        return pixels.data() + static_cast<std::size_t>(y) * RowBytes();
    }
};

} // namespace image
