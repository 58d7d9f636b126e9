// The reduced image maker: decodes a JPEG, GIF, PNG, WebP, HEIC or AVIF source at (close to) its
// target size, draws it at exactly w x h (a JPEG turned the right way up by its Exif orientation)
// and saves it as JPEG data at quality 75 under the target path. Transparent pixels of every kind
// show white: a reduced image depends on its source alone, so the reduced-image pool can make
// many at once in any order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "image/codec/decode_watch.h"
#include "image/codec/rgb_image.h"
#include "image/probe/image_probe.h"

namespace lister {

// The JPEG quality of every reduced file.
inline constexpr int kReducedImageQuality = 75;

enum class ReducedImageResult {
    Made,           // the reduced file was written
    SourceUnusable, // the source could not be loaded or decoded: no file, no message
    SizeUnusable,   // the target size is 0 or below, or too large to make: no file, no message
    SaveFailed,     // the file could not be written: the caller shows the message
    Aborted,        // the abort check stopped the decode: no file, no message
};

// One source drawn at its reduced size and turned upright: the finished reduced image.
struct ReducedDrawing {
    // Made when drawn (nothing is saved yet); otherwise why there is no picture.
    ReducedImageResult result = ReducedImageResult::SourceUnusable;
    image::RgbImage picture; // upright, at the reduced size as shown
    int32_t orientation = 1; // the Exif orientation the picture was turned by
    image::DecodeWork work;  // what the decode did

    bool Drawn() const { return result == ReducedImageResult::Made; }
};

// Draws the source (an animation by its first frame) for a reduced image of width x height as
// shown, over white, and turns it upright. The watch's abort check can stop the decode (result
// Aborted). `probe` is what the list job read of the source (its size and orientation): a source of
// another size is not drawn. Without it a JPEG's header is read here; the other kinds are then
// drawn at whatever size they have.
ReducedDrawing DrawReducedImage(image::ImageKind kind, const std::string& sourcePath, int64_t width,
                                int64_t height, image::DecodeWatch& watch,
                                const image::ProbeResult* probe = nullptr);

class ReducedImageMaker {
public:
    // kind as for DrawReducedImage. width x height is the size of the picture as shown: a JPEG
    // is drawn at the transposed size when its Exif orientation turns it by a quarter, then
    // turned upright. The reduced file replaces an existing one atomically.
    ReducedImageResult MakeReducedImage(image::ImageKind kind, const std::string& sourcePath,
                                        int64_t width, int64_t height,
                                        const std::string& targetPath);

    // Asked while a source is decoded (on the first chance, then every few tens of
    // milliseconds); once it returns true the decode stops and MakeReducedImage returns Aborted
    // without writing the file.
    void SetAbortCheck(image::AbortCheck check) { abortCheck_ = std::move(check); }

    // The last reduced image drawn (what the window's preview shows).
    const image::RgbImage& Preview() const { return preview_; }
    // What the last source's decode did (scans, blocks, pixels), to show the bounds held.
    const image::DecodeWork& LastDecode() const { return lastDecode_; }

private:
    image::RgbImage preview_;
    image::AbortCheck abortCheck_;
    image::DecodeWork lastDecode_;
};

} // namespace lister
