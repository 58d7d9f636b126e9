// Exif orientation: how a JPEG's stored pixels are to be turned or mirrored to show the picture
// the right way up. Browsers show every JPEG turned by its orientation, so the page sizes each
// box for the picture as shown, and the reduced image, which carries no Exif, is turned before it
// is saved.
#pragma once

#include <cstdint>

#include "image/codec/rgb_image.h"
#include "image/probe/image_probe.h"

namespace image {

// True for orientations 5 to 8, which turn the picture by a quarter: the width shown is the
// stored height.
bool SwapsSides(int32_t orientation);

struct DisplayedSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The size of the picture as a browser shows it: the probed size, with width and height
// swapped for orientations 5 to 8.
DisplayedSize DisplayedSizeOf(const ProbeResult& image);

// The stored picture turned and mirrored as the orientation says (mirror, rotate by a half,
// transpose, rotate by a quarter, transverse), so that it shows as a browser would show the
// source. Orientation 1, and any value outside 2..8, gives the picture unchanged.
RgbImage Upright(const RgbImage& stored, int32_t orientation);

} // namespace image
