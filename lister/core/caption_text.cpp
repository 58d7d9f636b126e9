/*
 * Picks the caption's type text by the probed kind and pads clock numbers, keeping no state
 * between calls.
 */
#include "lister/core/caption_text.h"

#include <cstdio>

namespace lister {

std::string CaptionTypeText(const image::ProbeResult& image) {
    switch (image.kind) {
    case image::ImageKind::Jpeg:
        return image.jpegType;
    case image::ImageKind::Gif:
        return image.gifVersion;
    case image::ImageKind::Png:
        return "PNG";
    case image::ImageKind::Webp:
        return "WebP";
    case image::ImageKind::Heic:
        return "HEIC";
    case image::ImageKind::Avif:
        return "AVIF";
    case image::ImageKind::NotAnImage:
        break;
    }
    return {};
}

std::string TwoDigits(int32_t value) {
    char buffer[16];
    // The width is a minimum: 7 gives "07", 123 stays "123", and 16 bytes hold any int32_t.
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

} // namespace lister
