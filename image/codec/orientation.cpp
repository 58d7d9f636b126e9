/*
 * Turns or mirrors a decoded picture by walking the output in row order and looking up, for each
 * shown pixel, the stored pixel that belongs there. Every output pixel is thus written exactly
 * once and no sample is altered. SwapsSides settles the dimensions both for the size reported and
 * for the turned picture, so the two agree.
 */
#include "image/codec/orientation.h"

#include <cstring>

namespace image {

bool SwapsSides(int32_t orientation) {
    return orientation >= 5 && orientation <= 8;
}

DisplayedSize DisplayedSizeOf(const ProbeResult& image) {
    if (SwapsSides(image.orientation))
        return {image.height, image.width};
    return {image.width, image.height};
}

RgbImage Upright(const RgbImage& stored, int32_t orientation) {
    if (orientation < 2 || orientation > 8 || stored.Empty())
        return stored;
    const int32_t w = stored.width;
    const int32_t h = stored.height;
    RgbImage shown;
    // The sides must be swapped for the same orientations whose cases below take sx from y, or the
    // lookups would leave the stored picture. A stored 4 x 2 picture with orientation 8 is shown
    // as 2 x 4: (0, 0) reads stored (3, 0) and (1, 3) reads stored (0, 1).
    shown.width = SwapsSides(orientation) ? h : w;
    shown.height = SwapsSides(orientation) ? w : h;
    shown.pixels.resize(static_cast<std::size_t>(shown.width) * shown.height * 3);
    for (int32_t y = 0; y < shown.height; ++y) {
        uint8_t* out = shown.Row(y);
        for (int32_t x = 0; x < shown.width; ++x, out += 3) {
            // The stored pixel that shows at (x, y). Orientation 6, for one, stores the top of
            // the picture as its left column: the shown top row is the stored column 0 read
            // bottom up.
            int32_t sx = x;
            int32_t sy = y;
            switch (orientation) {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            case 8:
                sx = w - 1 - y;
                sy = x;
                break;
            default:
                break;
            }
            std::memcpy(out, stored.Row(sy) + static_cast<std::size_t>(sx) * 3, 3);
        }
    }
    return shown;
}

} // namespace image
