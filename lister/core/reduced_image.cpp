#include "lister/core/reduced_image.h"

#include "image/codec/decode_limits.h"
#include "image/codec/gif_decode.h"
#include "image/codec/heif_decode.h"
#include "image/codec/jpeg_decode.h"
#include "image/codec/jpeg_encode.h"
#include "image/codec/orientation.h"
#include "image/codec/png_decode.h"
#include "image/codec/webp_decode.h"
#include "image/probe/image_probe.h"

#include <utility>

namespace lister {

ReducedDrawing DrawReducedImage(image::ImageKind kind, const std::string& sourcePath, int64_t width,
                                int64_t height, image::DecodeWatch& watch,
                                const image::ProbeResult* probe) {
    ReducedDrawing drawing;
    if (width <= 0 || height <= 0 || width > image::kMaxTargetSide ||
        height > image::kMaxTargetSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > image::kMaxTargetPixels) {
        drawing.result = ReducedImageResult::SizeUnusable;
        return drawing;
    }

    // A JPEG is decoded as stored and then turned by its Exif orientation, as a browser shows
    // it: the reduced file carries no Exif. The frame must be the size the probe reads (the
    // one the page shows and the target size was fitted to). A file whose size the probe cannot
    // read is never listed, so it is decoded unchecked, as stored, when asked for directly.
    // PNG, WebP, HEIC and AVIF sources are drawn as stored (HEIC and AVIF turned by libheif as
    // their own properties say, which the probe's size already shows): orientation 1.
    image::ProbeResult probed;
    if (kind == image::ImageKind::Jpeg)
        probed = probe != nullptr ? *probe : image::ChGetImgSize().GetJpegSize(sourcePath);
    else if (kind >= image::ImageKind::Png && kind <= image::ImageKind::Avif && probe != nullptr &&
             probe->kind == kind)
        probed = *probe;
    const bool sized = probed.kind != image::ImageKind::NotAnImage;
    drawing.orientation = sized && kind == image::ImageKind::Jpeg ? probed.orientation : 1;
    const bool turned = image::SwapsSides(drawing.orientation);
    const auto targetWidth = static_cast<int32_t>(width);
    const auto targetHeight = static_cast<int32_t>(height);

    // The canvas is as the source stores it; white, so that a row no decoder reached stays white.
    image::RgbImage canvas;
    canvas.width = turned ? targetHeight : targetWidth;
    canvas.height = turned ? targetWidth : targetHeight;
    canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 3, 255);
    const int32_t expectedWidth = sized ? probed.width : 0;
    const int32_t expectedHeight = sized ? probed.height : 0;
    bool drawn = false;
    switch (kind) {
    case image::ImageKind::Jpeg:
        drawn = image::DrawJpegFile(sourcePath, canvas, watch, expectedWidth, expectedHeight);
        break;
    case image::ImageKind::Gif:
        drawn = image::DrawGifFile(sourcePath, canvas, watch);
        break;
    case image::ImageKind::Png:
        drawn = image::DrawPngFile(sourcePath, canvas, watch, expectedWidth, expectedHeight);
        break;
    case image::ImageKind::Webp:
        drawn = image::DrawWebpFile(sourcePath, canvas, watch, expectedWidth, expectedHeight);
        break;
    case image::ImageKind::Heic:
    case image::ImageKind::Avif:
        drawn = image::DrawHeifFile(sourcePath, canvas, watch, expectedWidth, expectedHeight);
        break;
    default:
        break;
    }
    drawing.work = watch.work;
    if (watch.work.aborted)
        drawing.result = ReducedImageResult::Aborted;
    else
        drawing.result = drawn ? ReducedImageResult::Made : ReducedImageResult::SourceUnusable;
    if (!drawing.Drawn())
        return drawing;
    // Turning costs one pass over the small picture, never the source.
    drawing.picture =
        drawing.orientation == 1 ? std::move(canvas) : image::Upright(canvas, drawing.orientation);
    return drawing;
}

ReducedImageResult ReducedImageMaker::MakeReducedImage(image::ImageKind kind,
                                                       const std::string& sourcePath, int64_t width,
                                                       int64_t height,
                                                       const std::string& targetPath) {
    image::DecodeWatch watch(&abortCheck_);
    ReducedDrawing drawing = DrawReducedImage(kind, sourcePath, width, height, watch);
    lastDecode_ = drawing.work;
    if (!drawing.Drawn())
        return drawing.result;
    // A source that fails part way leaves the preview as it was.
    preview_ = std::move(drawing.picture);
    return image::SaveJpegFile(preview_, kReducedImageQuality, targetPath)
               ? ReducedImageResult::Made
               : ReducedImageResult::SaveFailed;
}

} // namespace lister
