#include "image/codec/fingerprint.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "image/codec/decode_watch.h"
#include "image/codec/gif_decode.h"
#include "image/codec/heif_decode.h"
#include "image/codec/jpeg_decode.h"
#include "image/codec/orientation.h"
#include "image/codec/png_decode.h"
#include "image/codec/resample.h"
#include "image/codec/webp_decode.h"

namespace image {

namespace {

constexpr int kSide = kFingerprintSide;
// The coefficients taken: rows and columns 0..8 of the DCT, as (row, column) pairs.
constexpr int kTaken = 64;

struct Coefficient {
    int8_t u, v;
};

constexpr std::array<Coefficient, kTaken> TakenCoefficients() {
    std::array<Coefficient, kTaken> taken{};
    int n = 0;
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v)
            if ((u != 0 || v != 0) && (u != 7 || v != 7))
                taken[n++] = {static_cast<int8_t>(u), static_cast<int8_t>(v)};
    taken[n++] = {0, 8};
    taken[n++] = {8, 0};
    return taken;
}

constexpr std::array<Coefficient, kTaken> kTakenCoefficients = TakenCoefficients();
constexpr int kLowest = 9; // frequencies 0..8 on each axis are computed
// The largest side a picture without a reduced scale of its own is averaged down to before it
// is drawn to the fingerprint's size.
constexpr int32_t kBoxSide = 4 * kSide;

// cos((2x + 1) u pi / 64) for the frequencies computed.
const std::array<std::array<double, kSide>, kLowest>& CosineTable() {
    static const auto table = [] {
        std::array<std::array<double, kSide>, kLowest> t{};
        for (int u = 0; u < kLowest; ++u)
            for (int x = 0; x < kSide; ++x)
                t[u][x] = std::cos((2.0 * x + 1.0) * u * M_PI / (2.0 * kSide));
        return t;
    }();
    return table;
}

} // namespace

uint64_t FingerprintOfPicture(const RgbImage& upright) {
    RgbImage small;
    const RgbImage* picture = &upright;
    if (upright.width != kSide || upright.height != kSide) {
        small.width = kSide;
        small.height = kSide;
        small.pixels.assign(static_cast<std::size_t>(kSide) * kSide * 3, 255);
        Resampler resampler(upright.width, upright.height, small);
        for (int32_t y = 0; y < upright.height; ++y)
            resampler.AddRow(y, upright.Row(y));
        resampler.Finish();
        picture = &small;
    }
    // Grey levels by the luma weights of Rec. 601 (the ones JPEG's YCbCr uses).
    std::array<std::array<double, kSide>, kSide> grey{};
    for (int y = 0; y < kSide; ++y) {
        const uint8_t* row = picture->Row(y);
        for (int x = 0; x < kSide; ++x)
            grey[y][x] = 0.299 * row[x * 3] + 0.587 * row[x * 3 + 1] + 0.114 * row[x * 3 + 2];
    }
    // The DCT is separable: along the rows for the low column frequencies, then down the columns.
    const auto& cosine = CosineTable();
    std::array<std::array<double, kLowest>, kSide> rows{};
    for (int y = 0; y < kSide; ++y)
        for (int v = 0; v < kLowest; ++v) {
            double sum = 0;
            for (int x = 0; x < kSide; ++x)
                sum += grey[y][x] * cosine[v][x];
            rows[y][v] = sum;
        }
    std::array<double, kTaken> values{};
    for (int i = 0; i < kTaken; ++i) {
        const Coefficient c = kTakenCoefficients[i];
        double sum = 0;
        for (int y = 0; y < kSide; ++y)
            sum += rows[y][c.v] * cosine[c.u][y];
        values[i] = sum;
    }
    std::array<double, kTaken> sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + kTaken / 2, sorted.end());
    const double upper = sorted[kTaken / 2];
    const double lower = *std::max_element(sorted.begin(), sorted.begin() + kTaken / 2);
    const double median = (lower + upper) / 2;
    uint64_t bits = 0;
    for (int i = 0; i < kTaken; ++i)
        if (values[i] > median)
            bits |= uint64_t{1} << i;
    return bits;
}

std::optional<uint64_t> FingerprintImageFile(const std::string& path,
                                             const image::ProbeResult& probe, const uint8_t* data,
                                             std::size_t size) {
    // Drawn as stored, at the fingerprint's size: squeezing a picture to a square and turning
    // it gives what turning it and squeezing it would. Only a JPEG's Exif orientation is applied,
    // as everywhere else the picture is shown (a HEIF picture is turned by libheif).
    RgbImage canvas;
    canvas.width = kSide;
    canvas.height = kSide;
    canvas.pixels.assign(static_cast<std::size_t>(kSide) * kSide * 3, 255);
    DecodeWatch watch;
    const bool inMemory = data != nullptr;
    bool drawn = false;
    switch (probe.kind) {
    case image::ImageKind::Jpeg:
        drawn = DrawJpegCoarse(path, data, size, canvas, watch, probe.width, probe.height);
        break;
    case image::ImageKind::Gif: {
        // A GIF has no reduced scale, and Lanczos-3 over every full-size row costs more than
        // decoding it. So the rows are averaged by the box down to at most kBoxSide on a side
        // (each source pixel feeding one or two pixels there), and only that small picture is
        // drawn to 32 x 32 by Lanczos-3: the box is a quarter of an output pixel wide, which
        // moves the low frequencies the fingerprint takes by a small fraction of a grey level.
        // A side less than twice that is kept whole: the box would save little there.
        const auto boxedSide = [](int32_t side) {
            return side >= 2 * kBoxSide ? kBoxSide : std::max(side, 1);
        };
        RgbImage boxed;
        boxed.width = boxedSide(probe.width);
        boxed.height = boxedSide(probe.height);
        boxed.pixels.assign(static_cast<std::size_t>(boxed.width) * boxed.height * 3, 255);
        drawn = inMemory ? DrawGifData(data, size, boxed, watch, ShrinkFilter::Box)
                         : DrawGifFile(path, boxed, watch, ShrinkFilter::Box);
        if (drawn)
            return FingerprintOfPicture(boxed);
        break;
    }
    case image::ImageKind::Png:
        drawn = inMemory ? DrawPngData(data, size, canvas, watch)
                         : DrawPngFile(path, canvas, watch, probe.width, probe.height);
        break;
    case image::ImageKind::Webp:
        drawn = inMemory ? DrawWebpData(data, size, canvas, watch)
                         : DrawWebpFile(path, canvas, watch, probe.width, probe.height);
        break;
    case image::ImageKind::Heic:
    case image::ImageKind::Avif:
        drawn = inMemory ? DrawHeifData(data, size, canvas, watch)
                         : DrawHeifFile(path, canvas, watch, probe.width, probe.height);
        break;
    default:
        break;
    }
    if (!drawn)
        return std::nullopt;
    const int32_t orientation = probe.kind == image::ImageKind::Jpeg ? probe.orientation : 1;
    return FingerprintOfPicture(orientation == 1 ? canvas : Upright(canvas, orientation));
}

} // namespace image
