// Bounds on what a source image may ask of the decoders, so that a hostile header (65535 x 65535
// pixels, a progressive JPEG whose coefficients would take gigabytes) is refused at once instead
// of exhausting memory or time.
#pragma once

#include <cstdint>

namespace lister {

// The largest source picture decoded: 2^28 pixels (268 megapixels, 16384 x 16384).
inline constexpr uint64_t kMaxSourcePixels = uint64_t{1} << 28;
// Working memory libjpeg may take for one image (coefficient buffers of progressive files).
inline constexpr long kMaxJpegMemory = 1024L * 1024 * 1024;
// The largest reduced image made: 2^26 pixels; a larger target is not made.
inline constexpr uint64_t kMaxTargetPixels = uint64_t{1} << 26;
// libjpeg's own largest side.
inline constexpr int64_t kMaxTargetSide = 65500;

} // namespace lister
