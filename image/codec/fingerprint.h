// A perceptual fingerprint of a picture: 64 bits that stay the same, or nearly, when the picture
// is resized, re-encoded, converted to another format, stripped of its Exif or stored turned with
// an orientation tag, and that differ in about half their bits between unrelated pictures. Two
// fingerprints are compared by their Hamming distance (the bits in which they differ).
//
// The picture is drawn by its format's decoder straight to 32 x 32 pixels (a JPEG at its smallest
// DCT scale that still covers that, a WebP scaled by libwebp while it decodes), transparency
// composed over white as every decoder does, then turned upright by its Exif orientation. Its grey
// levels go through a two-dimensional DCT; of the lowest frequencies, the 8 x 8 block without its
// DC term (the mean brightness), less its highest corner and with the first two coefficients past
// it on each axis, give 64 coefficients; each bit tells whether its coefficient lies above their
// median. The coarse structure of the picture decides every bit, its fine detail, its mean
// brightness and its contrast none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/codec/rgb_image.h"
#include "image/probe/image_probe.h"

namespace image {

// The side of the square grey picture the fingerprint is taken from.
inline constexpr int32_t kFingerprintSide = 32;

// The fingerprint of an upright picture of any size (resampled to 32 x 32 first when it is not).
uint64_t FingerprintOfPicture(const RgbImage& upright);

// The fingerprint of an image file of the probed kind (JPEG, GIF, PNG, WebP, HEIC, AVIF). With
// `data`, the file's whole contents already in memory are decoded instead of the file. Nothing
// when the picture cannot be decoded (damaged, beyond the decode limits, not an image).
std::optional<uint64_t> FingerprintImageFile(const std::string& path,
                                             const image::ProbeResult& probe,
                                             const uint8_t* data = nullptr, std::size_t size = 0);

// The bits in which two fingerprints differ.
inline int FingerprintDistance(uint64_t a, uint64_t b) {
    return __builtin_popcountll(a ^ b);
}

} // namespace image
