// The preview on a screen of more than one device pixel per point: the reduced image is as many
// pixels as the page needs, which such a screen would show magnified and soft. The preview is
// then drawn again from the source picture at the screen's density, where the source has that
// many pixels; the reduced file itself keeps its size.
#pragma once

#include "image/probe/image_probe.h"

#include <QImage>
#include <string>

namespace lister::gui {

// The source at `width` x `height` points (the reduced image's size as shown) times `ratio`
// device pixels per point, marked with that ratio. A null image when the ratio is 1 or less,
// when the source is smaller than that, or when it cannot be drawn: the reduced image then
// serves as it is.
QImage SharpPreview(const std::string& sourcePath, image::ImageTypes types, int width, int height,
                    qreal ratio);

} // namespace lister::gui
