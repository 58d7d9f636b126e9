// The body every decoder fuzz target shares: the input drawn into a small target and into one
// larger than the source, as a reduced pass and a zoomed one do. The last byte picks the target
// size, so both shrinking and growing are reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "image/codec/decode_watch.h"
#include "image/codec/rgb_image.h"

namespace fuzzsupport {

using DrawData = bool (*)(const uint8_t* data, std::size_t size, image::RgbImage& target,
                          image::DecodeWatch& watch);

inline image::RgbImage WhiteTarget(int32_t width, int32_t height) {
    image::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    return image;
}

inline void DrawSmallAndLarge(const uint8_t* data, std::size_t size,
                              std::initializer_list<DrawData> readers) {
    const int32_t pick = size > 0 ? data[size - 1] : 0;
    const int32_t width = 1 + pick % 97;
    const int32_t height = 1 + (pick / 7) % 61;
    image::DecodeWatch watch;
    image::RgbImage small = WhiteTarget(width, height);
    for (DrawData draw : readers)
        draw(data, size, small, watch);
    image::RgbImage large = WhiteTarget(width * 4, height * 4);
    for (DrawData draw : readers)
        draw(data, size, large, watch);
}

} // namespace fuzzsupport
