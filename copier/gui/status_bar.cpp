/*
 * Draws a row of sunken text boxes from a vector of panels. Positions are not stored: painting,
 * partial repaints and width queries all work them out through PanelRect.
 */
#include "copier/gui/status_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <qdrawutil.h>

namespace copier::gui {

TStatusBar::TStatusBar(int panelCount, QWidget* parent)
    : QWidget(parent), panels_(static_cast<std::size_t>(std::max(panelCount, 1))) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    panels_.at(index).text = text;
    update(PanelRect(index));
}

void TStatusBar::SetPanelWidth(int index, int width) {
    panels_.at(index).width = std::max(width, 0);
    // A new width also moves the panels to its right, so the whole bar is repainted.
    update();
}

// With widths 50, 60, 50 in a bar 200 wide, panel 1 starts at 50 and panel 2 at 110, taking the
// remaining 90.
QRect TStatusBar::PanelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += panels_[i].width;
    const bool last = index + 1 == PanelCount();
    const int width = last ? std::max(QWidget::width() - left, 0) : panels_[index].width;
    return {left, 0, width, height()};
}

int TStatusBar::ShownPanelWidth(int index) const {
    return PanelRect(index).width();
}

QSize TStatusBar::sizeHint() const {
    return {200, fontMetrics().height() + 7};
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect box = PanelRect(i).adjusted(0, 2, -2, 0);
        if (box.width() <= 0)
            continue;
        qDrawShadePanel(&painter, box, palette(), true, 1);
        painter.save();
        const QRect textBox = box.adjusted(3, 1, -2, -1);
        // drawText does not clip by itself here; without this a long text would run into the next
        // panel.
        painter.setClipRect(textBox);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, panels_[i].text);
        painter.restore();
    }
}

} // namespace copier::gui
