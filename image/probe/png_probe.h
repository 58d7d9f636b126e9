// Recognises a PNG by its bytes: the signature, the IHDR chunk, the chunks up to the first IDAT
// (where an acTL chunk marks an animated PNG) and the IEND chunk that ends the file.
#pragma once

#include "image/probe/image_probe.h"
#include "image/probe/probe_bytes.h"

namespace image::probe {

// True when the bytes are a PNG: they start with the PNG signature and an IHDR chunk of 13
// bytes with its CRC right, a size of 1 to 2^31-1 each way and a valid bit depth for its colour
// type; the chunks after it are whole and lie inside the file up to the first IDAT; and the file
// ends with an IEND chunk (a download cut short is no PNG). Sets kind, width and height from
// IHDR, and animated when an acTL chunk comes before the first IDAT. Leaves result alone
// otherwise. Reads the first 33 bytes, the last 12, and 8 bytes per chunk before the picture
// data; the picture data itself is never read.
bool ReadPng(ByteFile& file, ProbeResult& result);
bool ReadPng(ByteBuffer& bytes, ProbeResult& result);

} // namespace image::probe
