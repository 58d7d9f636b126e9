// Recognises JPEG and GIF files by their bytes and reads their pixel size from the headers,
// without decoding the picture. Every file either program meets goes through ProbeImage.
#pragma once

#include <cstdint>
#include <string>

namespace shared {

enum ImageKind : int { NotAnImage = 0, JpegImage = 1, GifImage = 2 };

class ChGetImgSize {
public:
    // The copier builds its probe without the GIF animation search: it never shows the texts.
    explicit ChGetImgSize(bool searchGifAnimation = true)
        : searchGifAnimation_(searchGifAnimation) {}

    // True when the file is a JPEG whose frame header was found; width and height are then set.
    bool GetJpegSize(const std::string& path, int32_t& width, int32_t& height);
    // True when the file is a GIF (signature at the start, 00 3B at the end).
    bool GetGifSize(const std::string& path, int32_t& width, int32_t& height);
    // JPEG test first, then GIF; returns the kind. Width and height are meaningless for 0.
    ImageKind ProbeImage(const std::string& path, int32_t& width, int32_t& height);

    // The texts of the most recent probe, NUL-terminated byte strings copied from the file.
    // GetJpegSize empties GifAnimation first thing, and rewrites JpegType only for a file that
    // starts with FF D8 and ends with FF D9; GetGifSize empties GifAnimation once the file is
    // open and rewrites GifVersion once the 10-byte header has been read. A text can therefore
    // outlive a failed probe: read them right after the probe of the file they are about.
    char JpegType[20] = {};
    char GifVersion[20] = {};
    char GifAnimation[20] = {};

private:
    bool searchGifAnimation_;
};

} // namespace shared
