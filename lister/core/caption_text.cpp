#include "lister/core/caption_text.h"

#include <cstdio>

namespace lister {

std::string CaptionTypeText(const image::ProbeResult& image) {
    switch (image.kind) {
    case image::JpegImage:
        return image.jpegType;
    case image::GifImage:
        return image.gifVersion;
    case image::PngImage:
        return "PNG";
    case image::WebpImage:
        return "WebP";
    case image::HeicImage:
        return "HEIC";
    case image::AvifImage:
        return "AVIF";
    case image::NotAnImage:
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
