// Transparent pixels of PNG, WebP and HEIF sources composed over white before they are resampled
// (a GIF's transparent pixels are white too, see gif_decode.cpp): a picture shows on white, as a
// page's background shows it, and never on anything drawn before it. White is one colour, so
// composing before resampling gives what resampling the transparent picture and composing the
// result would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image {

// One row of straight (not premultiplied) RGBA, 4 bytes a pixel, into RGB over white.
inline void StraightRgbaOverWhite(const uint8_t* rgba, uint8_t* rgb, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<uint8_t>((rgba[c] * a + 255 * (255 - a) + 127) / 255);
    }
}

// One row of premultiplied RGBA into RGB over white: each colour already carries its alpha, so
// white adds what the alpha leaves. A colour above its alpha (not valid premultiplied data) is
// held to 255.
inline void PremultipliedRgbaOverWhite(const uint8_t* rgba, uint8_t* rgb, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const unsigned rest = 255u - rgba[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = rgba[c] + rest;
            rgb[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

} // namespace image
