// Resizing to an exact output size: a Lanczos-3 filter along an axis that shrinks, linear
// interpolation along one that grows. Source rows may arrive in any order (an interlaced GIF
// gives them in four passes); each output row is finished as soon as every source row it draws
// on has arrived, so rows given top to bottom keep only a few output rows open at a time.
//
// Every source pixel is opaque: a decoder composes transparent pixels over white before it hands
// a row over (white is one colour, so composing first gives what resampling the transparent
// picture and composing the result would). An output pixel is therefore the weighted sum of its
// source pixels alone; nothing of what the target held before shows through, whatever the
// rounding of the weights.
#pragma once

#include <cstdint>
#include <vector>

#include "image/codec/rgb_image.h"

namespace image {

// How an axis that shrinks is filtered.
enum class ShrinkFilter {
    // Lanczos-3: sharp, for pictures that are looked at (reduced images).
    Lanczos3,
    // The mean of the source pixels each output pixel covers (weighted by how much of each it
    // covers): each source pixel feeds one or two output pixels instead of six, so a large
    // picture drawn very small costs a fraction of Lanczos-3's pass over its rows. For a
    // picture only measured, not shown (the look-alike fingerprint's 32 x 32 grey picture).
    Box,
};

class Resampler {
public:
    // Draws a sourceWidth x sourceHeight picture onto the whole of `target` (already sized).
    Resampler(int32_t sourceWidth, int32_t sourceHeight, RgbImage& target,
              ShrinkFilter shrink = ShrinkFilter::Lanczos3);

    // One source row of RGB pixels (sourceWidth * 3 bytes).
    void AddRow(int32_t sourceY, const uint8_t* rgb);
    // Finishes every output row still open; rows no source row reached keep the target's colour.
    void Finish();

private:
    struct Tap {
        int32_t first = 0;          // first source index
        std::vector<float> weights; // one per source index from `first`
    };
    static std::vector<Tap> AxisTaps(int32_t sourceSize, int32_t targetSize, ShrinkFilter shrink);
    void FinishRow(int32_t y);

    int32_t sourceWidth_;
    int32_t sourceHeight_;
    RgbImage& target_;
    std::vector<Tap> columns_; // per output column
    // For each source row: the output rows it feeds and with which weight.
    std::vector<std::vector<std::pair<int32_t, float>>> rowFeeds_;
    std::vector<int32_t> pendingSources_;  // per output row: source rows still to come
    std::vector<std::vector<float>> open_; // per output row: R, G, B sums per pixel
    std::vector<float> scratch_;
    std::vector<bool> done_;
};

} // namespace image
