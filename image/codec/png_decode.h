// Decoding a PNG for drawing at its target size. libpng gives the rows one at a time and they go
// straight to a Resampler, so a picture stored row by row costs a few rows. An interlaced
// (Adam7) picture completes its even rows only in its sixth pass of seven: those are held until
// then, the odd ones, whole in the seventh pass, stream through. Palette and grey pixels are
// expanded, 16-bit samples scaled to 8, and transparency (an alpha channel or a tRNS colour)
// composed over white. A colour profile (iCCP) that is usable and not sRGB's turns the rows into
// sRGB (see colour_profile.h); gamma and chromaticity chunks are not applied. An animated PNG
// draws its default image (the one every PNG reader shows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/codec/decode_watch.h"
#include "image/codec/resample.h"
#include "image/codec/rgb_image.h"
#include "image/probe/image_probe.h"

namespace image {

// Decodes the file and draws it onto the whole of `target` (already sized). False when the file
// cannot be read or decoded completely, when the picture is beyond the decode limits (its size,
// or more picture than its compressed data can hold), or when the watch's abort check stopped the
// decode. The rows decoded are counted in `watch`. With an expected size (the one the probe
// read), a picture of any other size is refused before it is decoded.
bool DrawPngFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                 int32_t expectedWidth = 0, int32_t expectedHeight = 0);

// The same for PNG data in memory (the fuzz target's entry), with no expected size.
bool DrawPngData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch);

// What decoding the probed picture holds at once: the even rows of an interlaced one, otherwise
// a few rows.
uint64_t PngDecodeMemory(const ProbeResult& probe);

} // namespace image
