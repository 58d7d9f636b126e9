// The reduced image maker's HEIC and AVIF reader on arbitrary bytes: libheif with libde265,
// dav1d and aom, its transforms, grids, alpha and thumbnails, the size and memory bounds, drawn
// into a small and a larger-than-source target, as a reduced pass and a zoomed one do.
#include <cstddef>
#include <cstdint>

#include "lister/core/heif_decode.h"

namespace {

lister::RgbImage Target(int32_t width, int32_t height) {
    lister::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The last byte picks the target size, so both shrinking and growing are reached.
    const int32_t pick = size > 0 ? data[size - 1] : 0;
    const int32_t width = 1 + pick % 97;
    const int32_t height = 1 + (pick / 7) % 61;
    lister::DecodeWatch watch;
    lister::RgbImage small = Target(width, height);
    lister::DrawHeifData(data, size, small, watch);
    lister::RgbImage large = Target(width * 4, height * 4);
    lister::DrawHeifData(data, size, large, watch);
    return 0;
}
