// The reduced image maker's decoders on arbitrary bytes: the JPEG path (DCT-scaled decode, CMYK,
// progressive, the size and scan limits) and the GIF path (first frame, interlace, transparency)
// drawn into a small and a larger-than-source target, as a reduced pass and a zoomed one do.
#include <cstddef>
#include <cstdint>

#include "fuzz/draw_fuzz.h"
#include "image/codec/gif_decode.h"
#include "image/codec/jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::DrawSmallAndLarge(data, size, {image::DrawJpegData, image::DrawGifData});
    return 0;
}
