// Decoding the first frame of a GIF for drawing at its target size. Rows are decoded one at a
// time and handed to a Resampler, so memory follows the output, not the logical screen. Pixels
// the first frame leaves transparent, or does not cover, keep what the target held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lister/core/rgb_image.h"

namespace lister {

// Draws the file's logical screen onto the whole of `target` (already sized). False when the
// file cannot be read or the first frame cannot be decoded completely.
bool DrawGifFile(const std::string& path, RgbImage& target);

// The same for GIF data in memory (the fuzz target's entry).
bool DrawGifData(const uint8_t* data, std::size_t size, RgbImage& target);

} // namespace lister
