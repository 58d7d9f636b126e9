// The display size of an image within a longest-side limit: also the size of its reduced copy.
#pragma once

#include <cstdint>

namespace lister {

struct FittedSize {
    int64_t width = 0;
    int64_t height = 0;
    bool unchanged = false; // the image keeps its own size
};

// Scales the longer side to `limit` when it exceeds it (or always, with `zoomImage`), keeping
// the ratio through a ratio of ten-thousandths truncated toward zero; computed in 64 bits. A
// side that comes out 0 becomes 1, also for a 0x0 image with `zoomImage`. Limits of 0 or below
// are used as given (a negative limit gives negative sizes, which make no reduced image).
FittedSize FitSize(int32_t width, int32_t height, int32_t limit, bool zoomImage);

} // namespace lister
