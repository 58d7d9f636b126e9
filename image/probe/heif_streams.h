// What the coded streams of a HEIF file declare, read before any codec sees them. libheif checks
// the picture's ispe against its limits, but the HEVC and AV1 decoders allocate for the frame size
// their own headers give (an SPS, an AV1 sequence header), which a file can set far beyond its
// ispe: a few hundred bytes claiming 20000 x 20000 made dav1d take 2.4 GB and seconds before it
// failed. The file's meta box is read through the probe's box reader (heif_boxes.h), so the guard
// sees the items the probe sees, and for every hvc1 and av01 item the SPS and sequence headers in
// its codec configuration and in its data are parsed up to the frame size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace image {

struct HeifStreams {
    // The meta box, its items and every stream header could be read.
    bool readable = false;
    // The primary item's ispe (its stored size, before irot, imir and clap); 0 without one.
    uint32_t primaryWidth = 0;
    uint32_t primaryHeight = 0;
    // The largest frame any HEVC or AV1 stream header of any item declares (tiles, alpha,
    // thumbnails, the picture itself); 0 when there is none.
    uint32_t codedWidth = 0;
    uint32_t codedHeight = 0;
    // Some item is AV1 (av01).
    bool av1 = false;
};

// Reads the whole file's bytes. Not readable when the probe would not take the file, when the
// meta box, an item's location or properties, or a stream header it holds cannot be read, when
// a grid's tile is not a coded picture (hvc1, av01), when the coded items' data adds up to more
// than the file, or when the abort check (asked for each item and extent) said stop.
HeifStreams ReadHeifStreams(const uint8_t* data, std::size_t size,
                            const std::function<bool()>* abort = nullptr);

// True when no stream declares a frame beyond the primary picture's stored size, give or take
// the coding units a tile or a picture is rounded up to.
bool CodedWithinPicture(const HeifStreams& streams);

} // namespace image
