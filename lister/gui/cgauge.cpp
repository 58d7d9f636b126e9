/*
 * Keeps a position within a range and paints it as a two-coloured bar with the percentage on top.
 * The setters keep minimum <= position <= maximum and ask for a repaint; PercentDone and
 * paintEvent rely on that order.
 */
#include "lister/gui/cgauge.h"

#include <QPainter>
#include <algorithm>

namespace lister::gui {

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCGauge::SetMinValue(int64_t value) {
    minValue_ = value;
    // The maximum is raised first, since std::clamp needs ordered bounds: a minimum of 150 over a
    // maximum of 100 makes both 150.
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
    const int64_t range = maxValue_ - minValue_;
    if (range <= 0)
        return 0;
    // The range comes from folder entry counts, far below the point where * 100 could overflow.
    return static_cast<int>((progress_ - minValue_) * 100 / range);
}

void TCGauge::SetForeColor(const QColor& color) {
    foreColor_ = color;
    update();
}

void TCGauge::SetBackColor(const QColor& color) {
    backColor_ = color;
    update();
}

void TCGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    const int64_t range = maxValue_ - minValue_;
    // At 25 of 0 to 100, a width of 200 gives 50 filled pixels.
    const int filled =
        range <= 0 ? 0 : static_cast<int>((progress_ - minValue_) * all.width() / range);
    const QRect bar(all.left(), all.top(), filled, all.height());
    const QRect rest(all.left() + filled, all.top(), all.width() - filled, all.height());

    painter.fillRect(rest, backColor_);
    painter.fillRect(bar, foreColor_);

    const QString text = Text();
    painter.setFont(font());
    // The same text is drawn twice in the same place, each time clipped to one part, so a digit
    // across the bar's end changes colour there.
    painter.setClipRect(rest);
    painter.setPen(foreColor_);
    painter.drawText(all, Qt::AlignCenter, text);
    painter.setClipRect(bar);
    painter.setPen(backColor_);
    painter.drawText(all, Qt::AlignCenter, text);
}

} // namespace lister::gui
