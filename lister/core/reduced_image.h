// The reduced image maker: decodes a JPEG or GIF source at (close to) its target size, draws it
// into the preview at exactly w x h (a JPEG turned the right way up by its Exif orientation),
// and saves the preview as JPEG data at quality 75 under the target path. The preview outlives each
// call: a GIF's transparent pixels show what it held.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "lister/core/decode_watch.h"
#include "lister/core/rgb_image.h"

namespace lister {

enum class ReducedImageResult {
    Made,           // the reduced file was written
    SourceUnusable, // the source could not be loaded or decoded: no file, no message
    SizeUnusable,   // the target size is 0 or below, or too large to make: no file, no message
    SaveFailed,     // the file could not be written: the caller shows the message
    Aborted,        // the abort check stopped the decode: no file, no message
};

class ReducedImageMaker {
public:
    // kind 1 = JPEG, 2 = GIF. width x height is the size of the picture as shown: a JPEG is
    // drawn at the transposed size when its Exif orientation turns it by a quarter, then turned
    // upright. The reduced file replaces an existing one atomically.
    ReducedImageResult MakeReducedImage(int32_t kind, const std::string& sourcePath, int64_t width,
                                        int64_t height, const std::string& targetPath);

    // Asked while a source is decoded (on the first chance, then every few tens of
    // milliseconds); once it returns true the decode stops and MakeReducedImage returns Aborted
    // without writing the file. The job passes one that lets its window handle pending messages
    // and then reports whether an abort was requested.
    void SetAbortCheck(AbortCheck check) { abortCheck_ = std::move(check); }

    // The last reduced image drawn (what the window's preview shows).
    const RgbImage& Preview() const { return preview_; }
    // What the last source's decode did (scans, blocks, pixels), to show the bounds held.
    const DecodeWork& LastDecode() const { return lastDecode_; }

private:
    RgbImage preview_;
    AbortCheck abortCheck_;
    DecodeWork lastDecode_;
};

} // namespace lister
