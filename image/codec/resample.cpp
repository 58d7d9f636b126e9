/*
 * Resizes a picture in two separable passes driven by weights worked out once in the constructor.
 * AxisTaps lists, for each output position, the source positions it draws on; the constructor
 * keeps that form for columns but turns it round for rows, so that an arriving source row knows
 * which output rows it feeds. AddRow filters the row horizontally, adds it to those output rows
 * and counts down what they still wait for. At zero, FinishRow rounds the sums into the target,
 * and Finish does the same for rows left incomplete.
 */
#include "image/codec/resample.h"

#include <algorithm>
#include <cmath>

namespace image {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLobes = 3;

// The limit at 0 is 1; dividing there would give 0 / 0, and the NaN would spread through the total
// to all weights of the tap.
double Sinc(double x) {
    return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
}
double Lanczos3(double x) {
    return std::fabs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0;
}

} // namespace

std::vector<Resampler::Tap> Resampler::AxisTaps(int32_t sourceSize, int32_t targetSize,
                                                ShrinkFilter shrink) {
    std::vector<Tap> taps(static_cast<std::size_t>(targetSize));
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (int32_t j = 0; j < targetSize; ++j) {
        Tap& tap = taps[static_cast<std::size_t>(j)];
        if (sourceSize == targetSize) {
            tap.first = j;
            tap.weights = {1.0f};
            continue;
        }
        // The output pixel's centre in source coordinates.
        const double centre = (j + 0.5) * scale - 0.5;
        if (sourceSize < targetSize) {
            // Growing: linear interpolation between the two nearest source pixels.
            const double x = std::clamp(centre, 0.0, static_cast<double>(sourceSize - 1));
            // Growing 2 pixels to 4, output 1 has its centre at 0.25 and weighs pixels 0 and 1 by
            // 0.75 and 0.25. Output 3 is clamped from 1.25 to 1 and gets a single weight, as a
            // second would lie past the source.
            const auto i0 = static_cast<int32_t>(std::floor(x));
            const double f = x - i0;
            tap.first = i0;
            tap.weights.push_back(static_cast<float>(1 - f));
            if (i0 + 1 < sourceSize && f > 0)
                tap.weights.push_back(static_cast<float>(f));
            continue;
        }
        if (shrink == ShrinkFilter::Box) {
            // Shrinking by the box: output pixel j covers source [j * scale, (j + 1) * scale),
            // and each source pixel weighs what of it lies inside, over the whole span.
            const double start = j * scale;
            const double end = (j + 1) * scale;
            // Shrinking 5 pixels to 2 gives a scale of 2.5: output 0 weighs pixels 0 to 2 by 0.4,
            // 0.4 and 0.2, output 1 weighs pixels 2 to 4 by 0.2, 0.4 and 0.4.
            const auto first = static_cast<int32_t>(std::floor(start));
            const int32_t last =
                std::min(static_cast<int32_t>(std::ceil(end)) - 1, sourceSize - 1);
            tap.first = first;
            for (int32_t i = first; i <= last; ++i) {
                const double covered = std::min<double>(i + 1, end) - std::max<double>(i, start);
                tap.weights.push_back(static_cast<float>(std::max(covered, 0.0) / scale));
            }
            continue;
        }
        // Shrinking: a Lanczos-3 window stretched over `scale` source pixels per output pixel;
        // pixels past the edges repeat the edge pixel.
        const double support = kLobes * scale;
        // Shrinking 4 pixels to 2, output 0 has its centre at 0.5 and a support of 6, so lo is -5
        // and hi is 6. Indices -5 to 0 add up in the weight of pixel 0, and 3 to 6 in that of
        // pixel 3.
        const auto lo = static_cast<int32_t>(std::ceil(centre - support));
        const auto hi = static_cast<int32_t>(std::floor(centre + support));
        const int32_t first = std::clamp(lo, 0, sourceSize - 1);
        const int32_t last = std::clamp(hi, 0, sourceSize - 1);
        std::vector<double> weights(static_cast<std::size_t>(last - first + 1), 0.0);
        double total = 0;
        for (int32_t i = lo; i <= hi; ++i) {
            const double w = Lanczos3((i - centre) / scale);
            weights[static_cast<std::size_t>(std::clamp(i, first, last) - first)] += w;
            total += w;
        }
        tap.first = first;
        // Dividing by the total makes the weights sum to 1, up to rounding, so an evenly coloured
        // area keeps its colour.
        for (double w : weights)
            tap.weights.push_back(static_cast<float>(total != 0 ? w / total : 0));
    }
    return taps;
}

// Keeps a reference to the target, which must outlive the resampler and keep its size.
Resampler::Resampler(int32_t sourceWidth, int32_t sourceHeight, RgbImage& target,
                     ShrinkFilter shrink)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), target_(target),
      columns_(AxisTaps(sourceWidth, target.width, shrink)),
      rowFeeds_(static_cast<std::size_t>(sourceHeight)),
      pendingSources_(static_cast<std::size_t>(target.height), 0),
      open_(static_cast<std::size_t>(target.height)),
      scratch_(static_cast<std::size_t>(target.width) * 3),
      done_(static_cast<std::size_t>(target.height), false) {
    const std::vector<Tap> rows = AxisTaps(sourceHeight, target.height, shrink);
    for (int32_t j = 0; j < target.height; ++j) {
        const Tap& tap = rows[static_cast<std::size_t>(j)];
        for (std::size_t k = 0; k < tap.weights.size(); ++k) {
            const auto source = static_cast<std::size_t>(tap.first) + k;
            rowFeeds_[source].emplace_back(j, tap.weights[k]);
            ++pendingSources_[static_cast<std::size_t>(j)];
        }
    }
}

void Resampler::AddRow(int32_t sourceY, const uint8_t* rgb) {
    if (sourceY < 0 || sourceY >= sourceHeight_)
        return;
    auto& feeds = rowFeeds_[static_cast<std::size_t>(sourceY)];
    if (feeds.empty())
        return;
    // Horizontal pass into scratch: R, G, B.
    const int32_t width = target_.width;
    for (int32_t x = 0; x < width; ++x) {
        const Tap& tap = columns_[static_cast<std::size_t>(x)];
        float r = 0, g = 0, b = 0;
        const uint8_t* p = rgb + static_cast<std::size_t>(tap.first) * 3;
        const std::size_t count = tap.weights.size();
        for (std::size_t k = 0; k < count; ++k, p += 3) {
            const float w = tap.weights[k];
            r += w * p[0];
            g += w * p[1];
            b += w * p[2];
        }
        float* s = &scratch_[static_cast<std::size_t>(x) * 3];
        s[0] = r, s[1] = g, s[2] = b;
    }
    // The horizontal result is computed once and reused for all output rows this source row feeds.
    for (const auto& [y, weight] : feeds) {
        auto& row = open_[static_cast<std::size_t>(y)];
        if (row.empty())
            row.assign(static_cast<std::size_t>(width) * 3, 0.0f);
        for (std::size_t k = 0; k < row.size(); ++k)
            row[k] += weight * scratch_[k];
        if (--pendingSources_[static_cast<std::size_t>(y)] == 0)
            FinishRow(y);
    }
    feeds.clear(); // a source row given twice counts once
}

void Resampler::FinishRow(int32_t y) {
    if (done_[static_cast<std::size_t>(y)])
        return;
    done_[static_cast<std::size_t>(y)] = true;
    auto& row = open_[static_cast<std::size_t>(y)];
    if (!row.empty()) {
        uint8_t* out = target_.Row(y);
        // Lanczos weights can be negative, so a sum may fall below 0 or above 255 beside a sharp
        // edge; it is clamped before the cast. Adding 0.5 makes the cast round: 127.6 becomes 128.
        for (std::size_t k = 0; k < row.size(); ++k)
            out[k] = static_cast<uint8_t>(std::clamp(row[k] + 0.5f, 0.0f, 255.0f));
    }
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<float>().swap(row);
}

void Resampler::Finish() {
    for (int32_t y = 0; y < target_.height; ++y)
        FinishRow(y);
}

} // namespace image
