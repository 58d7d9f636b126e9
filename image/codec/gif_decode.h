// Decoding the first frame of a GIF for drawing at its target size. Rows are decoded one at a
// time and handed to a Resampler, so memory follows the output, not the logical screen; rows
// past the last one that shows on the screen are not decoded. Pixels the first frame leaves
// transparent, and the parts of the screen it does not cover, are white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/codec/decode_watch.h"
#include "image/codec/resample.h"
#include "image/codec/rgb_image.h"

namespace image {

// Draws the file's logical screen onto the whole of `target` (already sized). False when the
// file cannot be read, the part of the first frame that shows cannot be decoded completely or
// would cost more than the decode limits allow, or the watch's abort check stopped the decode.
// The pixels decoded are counted in `watch`. `shrink` filters the screen down to the target
// (Lanczos-3 where none is given).
bool DrawGifFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                 ShrinkFilter shrink);
bool DrawGifFile(const std::string& path, RgbImage& target, DecodeWatch& watch);

// The same for GIF data in memory (the fuzz target's entry).
bool DrawGifData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch,
                 ShrinkFilter shrink);
bool DrawGifData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch);

} // namespace image
