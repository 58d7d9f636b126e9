// Decoding a HEIF picture (HEIC: HEVC through libde265; AVIF: AV1 through aom, or dav1d where
// aom is missing) for drawing at its target size. libheif decodes the primary picture whole, in
// one call, turned and cropped by its irot, imir and clap properties, so the picture drawn is the
// one shown; its rows then go to a Resampler. libheif has no scaled decode: a thumbnail stored
// with the picture is drawn instead when it is at least the target's size on both sides and shows
// the same picture (its sides in the same proportion, with alpha when the picture has it).
// Transparency is composed over white, and the colour profile of the picture drawn (colr of type
// prof or rICC), when usable and not sRGB's, turns its rows into sRGB (see colour_profile.h). The
// abort check is asked before and after libheif's call
// and at every row drawn, not inside the call. A file whose HEVC or AV1 streams declare a frame
// beyond its picture's stored size is refused before any codec sees it (see heif_streams.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/codec/decode_watch.h"
#include "image/codec/resample.h"
#include "image/codec/rgb_image.h"
#include "image/probe/image_probe.h"

namespace image {

// Decodes the file's primary picture and draws it onto the whole of `target` (already sized).
// False when the file cannot be read or decoded, when the picture is beyond the decode limits, or
// when the watch's abort check stopped the decode. The pixels decoded are counted in `watch`.
// With an expected size (the displayed size the probe read), a picture of any other displayed
// size is refused before it is decoded.
bool DrawHeifFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                  int32_t expectedWidth = 0, int32_t expectedHeight = 0);

// The same for HEIF data in memory (the fuzz target's entry), with no expected size.
bool DrawHeifData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch);

// What decoding the probed picture (its size as displayed) holds at once, at most: the file, the
// codec's frame and buffers, libheif's planes and the RGB picture made from them, by the chroma
// format its codec configurations give (4:4:4 costs twice 4:2:0). A picture that would hold more
// than the decode limits allow is refused.
uint64_t HeifDecodeMemory(const ProbeResult& probe);

} // namespace image
