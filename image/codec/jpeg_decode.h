// Decoding a JPEG file for drawing at a smaller size: libjpeg scales the picture while decoding
// (DCT scaling, 1/8 to 16/8) to the smallest size that still covers the target, and the rows go
// straight to a Resampler, so no full-size picture is ever held. A picture with an embedded ICC
// profile (APP2 "ICC_PROFILE" segments) has its rows turned into sRGB on their way (see
// colour_profile.h): RGB, grey and CMYK by a profile of their own colour model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/codec/decode_watch.h"
#include "image/codec/resample.h"
#include "image/codec/rgb_image.h"
#include "image/probe/image_probe.h"

namespace image {

// Decodes the file and draws it onto the whole of `target` (already sized). Greyscale, RGB,
// YCbCr, CMYK and YCCK sources are drawn in their colours, through their profile where it is
// usable and not sRGB's. False, with `target` possibly
// partly drawn, when the file cannot be read or decoded (also for 12-bit data, unsupported by
// the library, for pictures beyond the decode limits, and when the watch's abort check stopped the
// decode). The work done is counted in `watch`. With an expected size (the one the probe read
// from the file), a frame of any other size is refused before it is decoded.
bool DrawJpegFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                  int32_t expectedWidth = 0, int32_t expectedHeight = 0);

// DrawJpegFile, or with `data` DrawJpegData, for a picture compared rather than shown (the
// look-alike fingerprint): a progressive file drawn at 1/8 of its size or less is read only until
// each block's mean is known to its last bit but one, which in the usual scan order is its first
// scan, a tenth of the file or less, where the exact means come after most of the detail. That
// bit is left out only where the DC quantiser step is 8 or less (quality 80 and up with the usual
// tables): each block mean then lies below its exact value by at most a grey level. Any other
// file is drawn as DrawJpegFile draws it.
bool DrawJpegCoarse(const std::string& path, const uint8_t* data, std::size_t size,
                    RgbImage& target, DecodeWatch& watch, int32_t expectedWidth = 0,
                    int32_t expectedHeight = 0);

// What decoding the probed picture holds at once, at most: the coefficients of the whole picture
// (held for a progressive or multi-scan file; counted for every file, since the frame header
// alone does not tell a multi-scan sequential file), each component's blocks at its own sampling.
// Three components at full resolution when the probe could not read the sampling.
uint64_t JpegDecodeMemory(const ProbeResult& probe);

// The same for JPEG data in memory (the fuzz target's entry), with no expected size.
bool DrawJpegData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch);

} // namespace image
