#include "lister/gui/picture_view.h"

#include <QPainter>

namespace lister::gui {

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

QRect TImage::PictureRect() const {
    // In points: a picture drawn at a screen's density is marked with its pixel ratio.
    const QSize size = picture_.deviceIndependentSize().toSize();
    return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
            size.height()};
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!picture_.isNull())
        painter.drawImage(PictureRect().topLeft(), picture_);
}

} // namespace lister::gui
