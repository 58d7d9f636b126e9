#include "shared/gui/cgauge.h"

#include <QPainter>
#include <algorithm>

namespace shared::gui {

namespace {

// Wide enough for any difference of two 64-bit values times a width or a hundred.
__extension__ using Wide = __int128;

// How much of `length` the part (position - minimum) of the range takes, rounded down.
int64_t Share(int64_t minimum, int64_t maximum, int64_t position, int64_t length) {
    const Wide range = static_cast<Wide>(maximum) - minimum;
    if (range <= 0)
        return 0;
    return static_cast<int64_t>((static_cast<Wide>(position) - minimum) * length / range);
}

} // namespace

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCGauge::SetMinValue(int64_t value) {
    minValue_ = value;
    maxValue_ = std::max(maxValue_, minValue_);
    progress_ = std::clamp(progress_, minValue_, maxValue_);
    update();
}

void TCGauge::SetMaxValue(int64_t value) {
    maxValue_ = std::max(value, minValue_);
    progress_ = std::clamp(progress_, minValue_, maxValue_);
    update();
}

void TCGauge::SetProgress(int64_t value) {
    progress_ = std::clamp(value, minValue_, maxValue_);
    update();
}

int TCGauge::PercentDone() const {
    return static_cast<int>(Share(minValue_, maxValue_, progress_, 100));
}

void TCGauge::SetForeColor(const QColor& color) {
    foreColor_ = color;
    update();
}

void TCGauge::SetBackColor(const QColor& color) {
    backColor_ = color;
    update();
}

void TCGauge::SetBorderVisible(bool visible) {
    borderVisible_ = visible;
    update();
}

void TCGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The border is filled, not stroked: a stroked one-point line lands between device pixels
    // at a device pixel ratio above 1 and shows gaps; a filled one covers whole pixels at every
    // ratio.
    if (borderVisible_)
        painter.fillRect(rect(), Qt::black);
    const QRect inner = borderVisible_ ? rect().adjusted(1, 1, -1, -1) : rect();
    const int filled = static_cast<int>(Share(minValue_, maxValue_, progress_, inner.width()));
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    const QRect rest(inner.left() + filled, inner.top(), inner.width() - filled, inner.height());

    painter.fillRect(rest, backColor_);
    painter.fillRect(bar, foreColor_);

    // The text is drawn twice, each time clipped to one part, in the other part's colour.
    const QString text = Text();
    painter.setFont(font());
    painter.setClipRect(rest);
    painter.setPen(foreColor_);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.setClipRect(bar);
    painter.setPen(backColor_);
    painter.drawText(inner, Qt::AlignCenter, text);
}

} // namespace shared::gui
