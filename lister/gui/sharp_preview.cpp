/*
 * Turns a source picture into a preview with more pixels than the reduced image. The size is
 * worked out first, then the source is probed, and only a large enough one is drawn. Every step
 * that fails returns a null image.
 */
#include "lister/gui/sharp_preview.h"

#include "image/codec/decode_watch.h"
#include "image/codec/orientation.h"
#include "lister/core/reduced_image.h"

#include <cmath>

namespace lister::gui {

QImage SharpPreview(const std::string& sourcePath, image::ImageTypes types, int width, int height,
                    qreal ratio) {
    // Rejects unusable arguments before the source is touched.
    if (ratio <= 1.0 || width <= 0 || height <= 0 || sourcePath.empty())
        return {};
    // Rounds to the nearest pixel: 101 points at 1.25 are 126.25, so 126 pixels.
    const int deviceWidth = static_cast<int>(std::lround(width * ratio));
    const int deviceHeight = static_cast<int>(std::lround(height * ratio));
    const image::ProbeResult probe =
        image::ProbeImage(sourcePath, image::GifAnimationSearch::Search, types);
    if (probe.kind == image::ImageKind::NotAnImage)
        return {};
    // Only a source with the pixels: a small one enlarged gains nothing over the reduced image.
    const image::DisplayedSize shown = image::DisplayedSizeOf(probe);
    // Both sides must reach the target: for 240 x 180, a source of 239 x 180 is refused.
    if (shown.width < deviceWidth || shown.height < deviceHeight)
        return {};
    image::DecodeWatch watch;
    ReducedDrawing drawing =
        DrawReducedImage(probe.kind, sourcePath, deviceWidth, deviceHeight, watch, &probe);
    if (!drawing.Drawn())
        return {};
    // Drawn over white and turned upright, as the reduced file is.
    const image::RgbImage& picture = drawing.picture;
    // QImage will read height full rows from this buffer, so a shorter one must not reach it.
    if (picture.Empty() || picture.pixels.size() < picture.RowBytes() * picture.height)
        return {};
    // The inner QImage only borrows the pixels, which die with drawing on return; copy() gives the
    // result its own.
    QImage image = QImage(picture.pixels.data(), picture.width, picture.height,
                          static_cast<qsizetype>(picture.RowBytes()), QImage::Format_RGB888)
                       .copy();
    // Makes 240 pixels at ratio 1.5 count as 160 points, the size TImage centres by.
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace lister::gui
