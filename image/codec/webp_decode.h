// Decoding a WebP for drawing at its target size. libwebp scales the picture while it decodes
// (an area average) to a size between twice and four times the target's, or leaves it whole
// when it is smaller than that; the Lanczos step of a Resampler draws the rest. The data is given
// to libwebp's incremental decoder a piece at a time, each row going to the Resampler as soon as
// it is decoded. Transparency is composed over white, and a colour profile (an ICCP chunk) that is
// usable and not sRGB's turns the rows into sRGB (see colour_profile.h). An animated WebP draws its first frame as
// it shows on the canvas: where the frame does not cover the canvas, white.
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
// cannot be read or decoded completely, when the picture is beyond the decode limits, or when the
// watch's abort check stopped the decode. The rows decoded are counted in `watch`. With an
// expected size (the canvas the probe read), a picture of any other size is refused before it is
// decoded.
bool DrawWebpFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                  int32_t expectedWidth = 0, int32_t expectedHeight = 0);

// The same for WebP data in memory (the fuzz target's entry), with no expected size.
bool DrawWebpData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch);

struct ScaledSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The size libwebp decodes a width x height picture at for a target of targetWidth x
// targetHeight: divided by the largest whole factor that leaves at least twice the target on
// both sides, so that the Lanczos step still has two source pixels for each it draws.
ScaledSize WebpDecodeSize(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight);

// What decoding the probed picture holds at once when drawn at targetWidth x targetHeight: the
// file's data, the picture libwebp decodes into and, for a lossless picture, the whole picture it
// keeps for its back references.
uint64_t WebpDecodeMemory(const ProbeResult& probe, int64_t targetWidth, int64_t targetHeight);

} // namespace image
