// A source picture's embedded ICC colour profile applied to its decoded rows, so that a
// reduced image shows in sRGB the colours its source shows in a colour-managed viewer: an Adobe
// RGB or Display P3 photograph drawn as if its numbers were sRGB looks dull. Each decoder gathers
// the profile's bytes as it reads the file (JPEG APP2 "ICC_PROFILE" segments, PNG iCCP, WebP
// ICCP, HEIF colr of type prof or rICC) and passes every decoded row through the transform before
// the resampler sees it, one row at a time, so nothing grows with the picture.
//
// A picture without a profile, with a profile that describes sRGB, or with one that cannot be
// used (damaged, of another colour model than the picture's data, not convertible) gets no
// transform at all: its rows go on exactly as they always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace image {

// The picture's data as the decoder hands it over, which the profile's colour space must match.
enum class SourceColours {
    Grey,         // RGB rows of a grey picture (R = G = B): a grey profile reads one channel
    Rgb,          // RGB rows
    Cmyk,         // CMYK rows, 0 meaning no ink
    InvertedCmyk, // CMYK rows as Adobe's JPEG files store them, 255 meaning no ink
};

// A decoder's pieces of a JPEG profile: the APP2 "ICC_PROFILE" segments, each numbered 1..N of
// N, gathered as they are read and joined once the header is read.
class JpegProfileChunks {
public:
    // True when the bytes of an APP2 segment after its length field (at least its first
    // kHeaderBytes) start an ICC_PROFILE chunk.
    static bool IsChunk(const uint8_t* segment, std::size_t size);
    // A whole ICC_PROFILE chunk: the bytes of its APP2 segment after the length field.
    void Add(const uint8_t* segment, std::size_t size);
    // The joined profile: empty when there was none, or when its chunks do not make one whole
    // (a number missing, given twice, or counted differently).
    std::vector<uint8_t> Joined() const;

    // The identifier that starts an ICC_PROFILE chunk, with its NUL, then the chunk's number and
    // the count of chunks.
    static constexpr std::size_t kHeaderBytes = 14;

private:
    std::vector<std::vector<uint8_t>> chunks_; // by number - 1
    std::vector<bool> given_;                  // by number - 1
    int count_ = 0;
    bool broken_ = false;
};

class ColourTransform {
public:
    // The transform from the profile to sRGB for rows of the given kind; null when none is to be
    // applied: no profile, a profile of sRGB (a grey one of sRGB's tone curve), or one that
    // cannot be used for these rows. Safe to call on several threads at once: what lcms2 makes
    // for a profile (on a context of its own) is kept for the next pictures with the same
    // profile and used by all of them at once, each with a row buffer of its own.
    static std::unique_ptr<ColourTransform> ToSrgb(const uint8_t* profile, std::size_t size,
                                                   SourceColours colours);
    static std::unique_ptr<ColourTransform> ToSrgb(const std::vector<uint8_t>& profile,
                                                   SourceColours colours) {
        return ToSrgb(profile.data(), profile.size(), colours);
    }

    ~ColourTransform();
    ColourTransform(const ColourTransform&) = delete;
    ColourTransform& operator=(const ColourTransform&) = delete;

    // One row of `width` pixels (3 bytes each, 4 for CMYK) in sRGB: the transform's own row
    // buffer, valid until the next call.
    const uint8_t* Apply(const uint8_t* row, std::size_t width);

    struct Shared; // lcms2's context and transform

private:
    ColourTransform() = default;

    std::shared_ptr<const Shared> shared_;
    std::vector<uint8_t> row_;
};

} // namespace image
