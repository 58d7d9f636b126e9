// The reduced image maker's PNG reader on arbitrary bytes: libpng's palette, grey, 16-bit and
// tRNS expansion, Adam7 passes gathered in the even rows, the side, pixel and deflate bounds,
// drawn into a small and a larger-than-source target, as a reduced pass and a zoomed one do.
#include <cstddef>
#include <cstdint>

#include "fuzz/draw_fuzz.h"
#include "image/codec/png_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::DrawSmallAndLarge(data, size, {image::DrawPngData});
    return 0;
}
