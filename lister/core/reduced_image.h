// The reduced image maker: decodes a JPEG, GIF, PNG, WebP, HEIC or AVIF source at (close to) its
// target size, draws it into the preview at exactly w x h (a JPEG turned the right way up by its
// Exif orientation), and saves the preview as JPEG data at quality 75 under the target path. The
// preview outlives each call: a GIF's transparent pixels show what it held. The transparent
// pixels of the other kinds show white.
//
// The work is split in two so that the reduced-image pool can draw many sources at once: the draw
// (the decode, nearly all the time) needs nothing of the images before it; the few pixels that
// show the preview underneath are finished once the picture ahead in the list is known.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/codec/decode_watch.h"
#include "image/codec/resample.h"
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

// One source drawn at its reduced size, before the preview it is drawn over is known.
struct ReducedDrawing {
    // Made when drawn (nothing is saved yet); otherwise why there is no picture.
    ReducedImageResult result = ReducedImageResult::SourceUnusable;
    RgbImage canvas;                   // as the source stores it (not yet turned upright)
    std::vector<PendingBlend> pending; // pixels that show the preview underneath
    int32_t orientation = 1;           // the Exif orientation to turn the canvas by
    DecodeWork work;                   // what the decode did

    bool Drawn() const { return result == ReducedImageResult::Made; }
    // True when the finished picture depends on the preview it is drawn over.
    bool NeedsPreview() const { return !pending.empty(); }
};

// Draws the source (kind 1 = JPEG, 2 = GIF, 3 = PNG, 4 = WebP, 5 = HEIC, 6 = AVIF; an animation
// by its first frame) for a reduced image of width x height as shown. The watch's abort check can
// stop the decode (result Aborted). `probe` is what the list job read of the source (its size and
// orientation): a source of another size is not drawn. Without it a JPEG's header is read here;
// the other kinds are then drawn at whatever size they have.
ReducedDrawing DrawReducedImage(int32_t kind, const std::string& sourcePath, int64_t width,
                                int64_t height, DecodeWatch& watch,
                                const shared::ProbeResult* probe = nullptr);

// The reduced image: the drawing finished over `preview` (the preview as the image before it
// left it, resized the way a bitmap is: what overlaps keeps its pixels, new area is white) and
// turned upright. Only for a drawing that was drawn.
RgbImage FinishReducedImage(ReducedDrawing&& drawing, const RgbImage& preview);

class ReducedImageMaker {
public:
    // kind as for DrawReducedImage. width x height is the size of the picture as shown: a JPEG
    // is drawn at the transposed size when its Exif orientation turns it by a quarter, then
    // turned upright. The reduced file replaces an existing one atomically.
    ReducedImageResult MakeReducedImage(int32_t kind, const std::string& sourcePath, int64_t width,
                                        int64_t height, const std::string& targetPath);

    // Asked while a source is decoded (on the first chance, then every few tens of
    // milliseconds); once it returns true the decode stops and MakeReducedImage returns Aborted
    // without writing the file.
    void SetAbortCheck(AbortCheck check) { abortCheck_ = std::move(check); }

    // The last reduced image drawn (what the window's preview shows).
    const RgbImage& Preview() const { return preview_; }
    // What the last source's decode did (scans, blocks, pixels), to show the bounds held.
    const DecodeWork& LastDecode() const { return lastDecode_; }

private:
    RgbImage preview_;
    AbortCheck abortCheck_;
    DecodeWork lastDecode_;
};

} // namespace lister
