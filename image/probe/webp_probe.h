// Recognises a WebP by its bytes: the RIFF header and the first chunk, a lossy (VP8) or lossless
// (VP8L) frame header or the extended header (VP8X) with its canvas size and animation flag.
#pragma once

#include "image/probe/image_probe.h"
#include "image/probe/probe_bytes.h"

namespace image::probe {

// True when the bytes are a WebP: "RIFF", a size that ends the RIFF chunk exactly at the end of
// the file (a download cut short, or bytes after it, make it no WebP), "WEBP", then as first
// chunk one of
// - VP8: a key frame shown at once, with its start code and 14-bit sides;
// - VP8L: the lossless signature 0x2F and 14-bit sides (each stored minus 1), version 0;
// - VP8X: 24-bit canvas sides (each stored minus 1) whose product fits in 32 bits. A still
//   picture's first VP8 or VP8L chunk must give the same size as the canvas; with the
//   animation flag set the canvas size is taken and animated set.
// Every chunk read lies inside the RIFF chunk. Sets kind, width, height and animated; leaves
// result alone otherwise. Reads the first 30 bytes and, for a still VP8X file, 8 bytes per
// chunk up to its frame header; the picture data is never read.
bool ReadWebp(ByteFile& file, ProbeResult& result);
bool ReadWebp(ByteBuffer& bytes, ProbeResult& result);

} // namespace image::probe
