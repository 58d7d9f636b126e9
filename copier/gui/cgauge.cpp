/*
 * Keeps a value within a range and paints it as a black bar on white. The setters maintain minimum
 * <= progress <= maximum and ask for a repaint; PercentDone and paintEvent rely on that order and
 * work out their figures afresh from the three numbers.
 */
#include "copier/gui/cgauge.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace copier::gui {

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCGauge::SetMinValue(int value) {
    minValue_ = value;
    // A minimum above the maximum pulls the maximum up with it, leaving an empty range.
    maxValue_ = std::max(maxValue_, minValue_);
    progress_ = std::clamp(progress_, minValue_, maxValue_);
    update();
}

void TCGauge::SetMaxValue(int value) {
    maxValue_ = std::max(value, minValue_);
    progress_ = std::clamp(progress_, minValue_, maxValue_);
    update();
}

void TCGauge::SetProgress(int value) {
    progress_ = std::clamp(value, minValue_, maxValue_);
    update();
}

int TCGauge::PercentDone() const {
    const long long range = static_cast<long long>(maxValue_) - minValue_;
    if (range <= 0)
        return 0;
    // Widened so that the product cannot overflow an int; 2 of 0 to 3 gives 200 / 3 = 66.
    return static_cast<int>((static_cast<long long>(progress_) - minValue_) * 100 / range);
}

QSize TCGauge::sizeHint() const {
    return {100, 22};
}

void TCGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    painter.fillRect(frame, Qt::white);
    painter.setPen(Qt::black);
    // A one-pixel pen draws on the right and bottom edges, so the rectangle is made one smaller to
    // stay inside.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    const QRect inner = frame.adjusted(1, 1, -1, -1);
    const long long range = static_cast<long long>(maxValue_) - minValue_;
    // At 100 pixels wide the inside is 98, so half done fills 49.
    const int filled = range <= 0
                           ? 0
                           : static_cast<int>((static_cast<long long>(progress_) - minValue_) *
                                              inner.width() / range);
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    painter.fillRect(bar, Qt::black);

    const QString text = QString::number(PercentDone()) + QLatin1Char('%');
    painter.setFont(font());
    // The text is drawn twice, clipped to the empty part in black and to the bar in white.
    painter.save();
    painter.setClipRect(inner.adjusted(filled, 0, 0, 0));
    painter.setPen(Qt::black);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.restore();
    if (filled > 0) {
        painter.save();
        painter.setClipRect(bar);
        painter.setPen(Qt::white);
        painter.drawText(inner, Qt::AlignCenter, text);
        painter.restore();
    }
}

} // namespace copier::gui
