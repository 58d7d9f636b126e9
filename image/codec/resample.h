// Resizing to an exact output size: a Lanczos-3 filter along an axis that shrinks, linear
// interpolation along one that grows. Source rows may arrive in any order (an interlaced GIF
// gives them in four passes); each output row is finished as soon as every source row it draws
// on has arrived, so rows given top to bottom keep only a few output rows open at a time.
//
// A source pixel may be transparent: an output pixel then shows, in proportion, the colour the
// target held before (the preview's previous picture), as a transparent draw onto it would.
// That colour can also be given later: the draw then leaves the pixels that let any of it through
// as blends to be finished over the picture once it is known (a worker of the reduced-image pool
// draws before the image ahead of it in the list is done).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/codec/rgb_image.h"

namespace lister {

// One output channel: the drawn colour sum plus the share of the colour underneath that the
// drawn coverage leaves. Every draw, immediate or finished later, goes through this one function
// so that both give the same bytes.
inline uint8_t BlendedChannel(float drawn, float coverage, uint8_t under) {
    const float rest = std::clamp(1.0f - coverage, 0.0f, 1.0f);
    const float v = drawn + rest * under;
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// An output pixel whose colour depends on what lay underneath: the drawn R, G, B sums and their
// coverage (0 for a pixel nothing was drawn on).
struct PendingBlend {
    int32_t x = 0;
    int32_t y = 0;
    float drawn[3] = {0, 0, 0};
    float coverage = 0;
};

// Finishes the pending pixels of `target` over `under`, the picture that lay underneath, placed
// at the top left; outside it the colour underneath is white, as a bitmap's new area is.
void FinishBlends(const std::vector<PendingBlend>& blends, const RgbImage& under, RgbImage& target);

class Resampler {
public:
    // Draws a sourceWidth x sourceHeight picture onto the whole of `target` (already sized).
    // With `pending`, the colour underneath is not yet known: a pixel that would let any of it
    // through is left in `pending` instead of being drawn (its bytes in `target` are then
    // unspecified until FinishBlends).
    Resampler(int32_t sourceWidth, int32_t sourceHeight, RgbImage& target,
              std::vector<PendingBlend>* pending = nullptr);

    // One source row of RGB pixels (sourceWidth * 3 bytes). With `opaque` (sourceWidth bytes,
    // 0 = transparent), transparent pixels let the target's previous colour through.
    void AddRow(int32_t sourceY, const uint8_t* rgb, const uint8_t* opaque = nullptr);
    // Finishes every output row still open; rows no source row reached keep the target's colour.
    void Finish();

private:
    struct Tap {
        int32_t first = 0;          // first source index
        std::vector<float> weights; // one per source index from `first`
    };
    static std::vector<Tap> AxisTaps(int32_t sourceSize, int32_t targetSize);
    void FinishRow(int32_t y);

    int32_t sourceWidth_;
    int32_t sourceHeight_;
    RgbImage& target_;
    std::vector<PendingBlend>* pending_;
    std::vector<Tap> columns_; // per output column
    // For each source row: the output rows it feeds and with which weight.
    std::vector<std::vector<std::pair<int32_t, float>>> rowFeeds_;
    std::vector<int32_t> pendingSources_;  // per output row: source rows still to come
    std::vector<std::vector<float>> open_; // per output row: R, G, B, coverage per pixel
    std::vector<float> scratch_;
    std::vector<bool> done_;
};

} // namespace lister
