#include "lister/core/caption_text.h"

#include <cstdio>

namespace lister {

std::string CaptionTypeText(const shared::ProbeResult& image) {
    switch (image.kind) {
    case shared::JpegImage:
        return image.jpegType;
    case shared::GifImage:
        return image.gifVersion;
    case shared::PngImage:
        return "PNG";
    case shared::WebpImage:
        return "WebP";
    case shared::HeicImage:
        return "HEIC";
    case shared::AvifImage:
        return "AVIF";
    case shared::NotAnImage:
        break;
    }
    return {};
}

std::string TwoDigits(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

} // namespace lister
