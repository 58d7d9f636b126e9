// The reduced image maker: decodes a JPEG or GIF source at (close to) its target size, draws it
// into the preview at exactly w x h, and saves the preview as JPEG data at quality 75 under the
// target path. The preview outlives each call: a GIF's transparent pixels show what it held.
#pragma once

#include <cstdint>
#include <string>

#include "lister/core/rgb_image.h"

namespace lister {

enum class ReducedImageResult {
    Made,           // the reduced file was written
    SourceUnusable, // the source could not be loaded or decoded: no file, no message
    SizeUnusable,   // the target size is 0 or below, or too large to make: no file, no message
    SaveFailed,     // the file could not be written: the caller shows the message
};

class ReducedImageMaker {
public:
    // kind 1 = JPEG, 2 = GIF. The reduced file replaces an existing one atomically.
    ReducedImageResult MakeReducedImage(int32_t kind, const std::string& sourcePath, int64_t width,
                                        int64_t height, const std::string& targetPath);

    // The last reduced image drawn (what the window's preview shows).
    const RgbImage& Preview() const { return preview_; }

private:
    RgbImage preview_;
};

} // namespace lister
