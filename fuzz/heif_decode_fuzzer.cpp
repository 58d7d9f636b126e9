// The reduced image maker's HEIC and AVIF reader on arbitrary bytes: libheif with libde265,
// dav1d and aom, its transforms, grids, alpha and thumbnails, the size and memory bounds, drawn
// into a small and a larger-than-source target, as a reduced pass and a zoomed one do.
#include <cstddef>
#include <cstdint>

#include "fuzz/draw_fuzz.h"
#include "image/codec/heif_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::DrawSmallAndLarge(data, size, {image::DrawHeifData});
    return 0;
}
