// Bounds on what a source image may ask of the decoders, so that a hostile header (65535 x 65535
// pixels, a progressive JPEG whose coefficients would take gigabytes) is refused at once instead
// of exhausting memory or time.
#pragma once

#include <cstdint>

namespace image {

// The largest source picture decoded: 2^28 pixels (268 megapixels, 16384 x 16384).
inline constexpr uint64_t kMaxSourcePixels = uint64_t{1} << 28;
// Working memory libjpeg may take for one image (coefficient buffers of progressive files).
inline constexpr long kMaxJpegMemory = 1024L * 1024 * 1024;
// The largest reduced image made: 2^26 pixels; a larger target is not made.
inline constexpr uint64_t kMaxTargetPixels = uint64_t{1} << 26;
// libjpeg's own largest side.
inline constexpr int64_t kMaxTargetSide = 65500;

// A progressive file needs one pass over every coefficient per scan; a few hundred scans over a
// large picture made of almost no data would take minutes. Real files have about ten.
inline constexpr int kMaxJpegScans = 500;

// JPEG work bounded by the file's size. Each block a file describes, and each time a scan goes
// over it again, should be paid for by the file's bytes; a small file claiming a huge picture, or
// thousands of scans that each stop after a few bytes (the decoder then goes over every block of
// the scan with nothing to decode), is refused before the work is done.
//
// Huffman coding spends at least one bit per block in every DC scan, which bounds Huffman files
// tightly (see the decoder). Arithmetic coding does not: a flat 4000 x 3000 grey picture takes
// about 200 bytes, 1300 blocks a byte, and is a valid file. So the bounds have a free part that
// lets any such ordinary picture through whatever its size in bytes, and a part that grows with
// the file far beyond what real pictures need (a photograph has well under one block per byte,
// a smooth gradient 40 in sequential and 6 in progressive order).
//
// Blocks held at once for a multi-scan file (128 bytes each): 2^19 blocks (64 MiB, a 22-megapixel
// 4:2:0 picture) for free, and 32 more for each byte of the file.
inline constexpr uint64_t kFreeJpegBlocksHeld = uint64_t{1} << 19;
inline constexpr uint64_t kJpegBlocksHeldPerByte = 32;
// Blocks decoded summed over all scans: 2^22 for free (the usual ten-scan progressive script
// over a 30-megapixel 4:2:0 picture goes over about 5.3 blocks per block of the picture; at
// most half a second's work even where every block decodes slowly), and 32 more for each byte.
// A flat picture in Huffman coding with that script goes over about 16 blocks per byte.
inline constexpr uint64_t kFreeJpegBlockDecodes = uint64_t{1} << 22;
inline constexpr uint64_t kJpegBlockDecodesPerByte = 32;

// The largest side of a PNG, WebP or HEIF source decoded, the largest a GIF or JPEG can have. A
// row of it stays small (a PNG row of 16-bit RGBA takes 512 KiB).
inline constexpr int32_t kMaxSourceSide = 65535;
// What one decode may hold of a whole picture at once: an interlaced PNG's even rows, libwebp's
// lossless picture with its output, libheif's planes with the RGB picture made from them. The
// same as libjpeg's working memory for one picture.
inline constexpr uint64_t kMaxPictureMemory = static_cast<uint64_t>(kMaxJpegMemory);
// Deflate turns two bits into at most 258 bytes: a PNG whose picture needs more than this many
// times its file's size is cut short or damaged, and is refused before anything is decoded.
inline constexpr uint64_t kMaxDeflateRatio = 1032;
// The largest ancillary chunk libpng reads into memory (it skips the ones drawing does not use).
inline constexpr uint32_t kMaxPngChunkBytes = 8u << 20;

// Pixels drawn bounded by the file's size, for the kinds whose data can describe a huge picture
// in few bytes (PNG's deflate, GIF's LZW, a WebP picture or canvas, which costs nothing to leave
// empty): every pixel decoded, or passed through the resampler as a canvas's empty part, should
// be paid for by the file's bytes, as JPEG blocks are. Real pictures need far less: a photograph
// takes a byte or more for every pixel or two, a screenshot or drawing rarely less than a byte
// for ten. The free part lets any ordinary picture through whatever its size in bytes (a flat
// 16-megapixel picture of a few kilobytes); past it, 8 pixels a byte. Drawing costs 15 to 25
// milliseconds per million pixels, so a file under a megabyte (at most 25 million pixels) is
// drawn in about half a second at most, or refused unread, and its interlaced PNG's rows (the
// largest thing held) take under 40 MB. HEIF is bounded by the memory its decoders take.
inline constexpr uint64_t kFreePixelsDrawn = uint64_t{1} << 24;
inline constexpr uint64_t kPixelsDrawnPerByte = 8;
inline constexpr uint64_t PixelsDrawnBudget(uint64_t fileBytes) {
    return kFreePixelsDrawn + kPixelsDrawnPerByte * fileBytes;
}

// The most GIF pixels decoded for one frame (a frame's rows are decoded whole, in the file's
// order, up to the last row that shows on the logical screen).
inline constexpr uint64_t kMaxGifPixelsDecoded = kMaxSourcePixels;

} // namespace image
