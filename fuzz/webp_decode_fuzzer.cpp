// The reduced image maker's WebP reader on arbitrary bytes: libwebp's incremental and scaled
// decode, lossless and alpha pictures, an animation's first frame placed on its canvas, the size
// and memory bounds, drawn into a small and a larger-than-source target, as a reduced pass and a
// zoomed one do.
#include <cstddef>
#include <cstdint>

#include "fuzz/draw_fuzz.h"
#include "image/codec/webp_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::DrawSmallAndLarge(data, size, {image::DrawWebpData});
    return 0;
}
