#include "lister/core/reduced_image.h"

#include <algorithm>
#include <cstring>

#include "lister/core/decode_limits.h"
#include "lister/core/gif_decode.h"
#include "lister/core/jpeg_decode.h"
#include "lister/core/jpeg_encode.h"
#include "lister/core/orientation.h"
#include "shared/image_probe.h"

namespace lister {

namespace {

constexpr int kReducedQuality = 75;

// The preview resized to width x height the way a bitmap is: what overlaps keeps its pixels,
// new area is white. A GIF's transparent pixels then show what the preview held.
RgbImage ResizedKeepingContent(const RgbImage& old, int32_t width, int32_t height) {
    RgbImage canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    const int32_t rows = std::min(height, old.height);
    const auto bytes = static_cast<std::size_t>(std::min(width, old.width)) * 3;
    for (int32_t y = 0; y < rows && bytes > 0; ++y)
        std::memcpy(canvas.Row(y), old.Row(y), bytes);
    return canvas;
}

} // namespace

ReducedImageResult ReducedImageMaker::MakeReducedImage(int32_t kind, const std::string& sourcePath,
                                                       int64_t width, int64_t height,
                                                       const std::string& targetPath) {
    lastDecode_ = {};
    if (width <= 0 || height <= 0 || width > kMaxTargetSide || height > kMaxTargetSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxTargetPixels)
        return ReducedImageResult::SizeUnusable;

    // A JPEG is decoded as stored and then turned by its Exif orientation, as a browser shows
    // it: the reduced file carries no Exif. The frame must be the size the probe reads (the
    // one the page shows and the target size was fitted to). A file whose size the probe cannot
    // read is never listed, so it is decoded unchecked, as stored, when asked for directly.
    shared::ProbeResult probed;
    if (kind == 1)
        probed = shared::ChGetImgSize().GetJpegSize(sourcePath);
    const bool sized = probed.kind != shared::NotAnImage;
    const int32_t orientation = sized ? probed.orientation : 1;
    const bool turned = SwapsSides(orientation);
    const auto targetWidth = static_cast<int32_t>(width);
    const auto targetHeight = static_cast<int32_t>(height);

    // Drawn into a copy so that a source that fails part way leaves the preview as it was.
    RgbImage canvas = ResizedKeepingContent(preview_, turned ? targetHeight : targetWidth,
                                            turned ? targetWidth : targetHeight);
    DecodeWatch watch(&abortCheck_);
    bool drawn = false;
    if (kind == 1)
        drawn = DrawJpegFile(sourcePath, canvas, watch, sized ? probed.width : 0,
                             sized ? probed.height : 0);
    else if (kind == 2)
        drawn = DrawGifFile(sourcePath, canvas, watch);
    lastDecode_ = watch.work;
    if (watch.work.aborted)
        return ReducedImageResult::Aborted;
    if (!drawn)
        return ReducedImageResult::SourceUnusable;
    // Turning costs one pass over the small picture, never the source.
    preview_ = orientation == 1 ? std::move(canvas) : Upright(canvas, orientation);

    return SaveJpegFile(preview_, kReducedQuality, targetPath) ? ReducedImageResult::Made
                                                               : ReducedImageResult::SaveFailed;
}

} // namespace lister
