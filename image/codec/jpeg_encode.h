// Writing a picture as JPEG data with libjpeg's default compression parameters at a given
// quality: JFIF header, YCbCr with 2x2 chroma subsampling, standard Huffman tables, sequential,
// quantisation values held to the baseline range.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/codec/rgb_image.h"
#include "shared/atomic_file.h"

namespace image {

// What a JPEG file carries besides the picture, and how it meets what stands at its name.
struct JpegFileOptions {
    std::string comment;           // the text of a COM segment after the JFIF header; none if empty
    shared::TargetRule targetRule; // as the atomic writer takes it (default: follows links)
};

// Replaces the file at `path` atomically. False when it could not be written (the old file,
// if any, is then untouched and no temporary is left behind).
bool SaveJpegFile(const RgbImage& image, int quality, const std::string& path,
                  const JpegFileOptions& options = {});

// The first half of SaveJpegFile: the JPEG data written to the temporary file beside `path`,
// which replaces the target only when the writer is committed (and is removed when it is
// dropped). Null when the data could not be written (no temporary is then left behind).
std::unique_ptr<shared::AtomicFileWriter> PrepareJpegFile(const RgbImage& image, int quality,
                                                          const std::string& path,
                                                          const JpegFileOptions& options = {});

} // namespace image
