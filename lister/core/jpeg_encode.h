// Writing a picture as JPEG data with libjpeg's default compression parameters at a given
// quality: JFIF header, YCbCr with 2x2 chroma subsampling, standard Huffman tables, sequential,
// quantisation values held to the baseline range.
#pragma once

#include <cstdint>
#include <string>

#include "lister/core/rgb_image.h"

namespace lister {

// Replaces the file at `path` atomically. False when it could not be written (the old file,
// if any, is then untouched and no temporary is left behind).
bool SaveJpegFile(const RgbImage& image, int quality, const std::string& path);

} // namespace lister
