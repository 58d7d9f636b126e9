/*
 * Draws a row of sunken text panels, or a single text while there are no panels. The setters
 * change the stored widths and texts and ask for a repaint; paintEvent then lays the panels out
 * afresh by adding up widths from the left, the same sum PanelLeft makes for ShownPanelWidth.
 */
#include "shared/gui/status_bar.h"

#include <QPainter>
#include <algorithm>

namespace shared::gui {

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(19);
}

void TStatusBar::SetPanelWidths(const std::vector<int>& widths) {
    panels_.clear();
    for (const int width : widths)
        panels_.push_back(Panel{std::max(width, 0), {}});
    update();
}

void TStatusBar::SetPanelWidth(int index, int width) {
    panels_.at(static_cast<std::size_t>(index)).width = std::max(width, 0);
    update();
}

int TStatusBar::PanelLeft(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += panels_[static_cast<std::size_t>(i)].width;
    return left;
}

int TStatusBar::ShownPanelWidth(int index) const {
    // PanelWidth checks the index and throws when it is out of range, before PanelLeft indexes
    // unchecked. With widths 100 and 150 in a bar 200 wide, panel 1 shows clamp(200 - 100, 0, 150)
    // = 100; a panel starting past the edge shows 0.
    const int own = PanelWidth(index);
    return std::clamp(width() - PanelLeft(index), 0, own);
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    panels_.at(static_cast<std::size_t>(index)).text = text;
    update();
}

void TStatusBar::SetSimpleText(const QString& text) {
    simpleText_ = text;
    update();
}

void TStatusBar::DrawPanel(QPainter& painter, const QRect& area, const QString& text) {
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    // Drawn after the dark lines, so the two corners they share end up light.
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    const QRect inner = area.adjusted(3, 1, -2, -1);
    painter.setPen(colours.color(QPalette::WindowText));
    painter.save();
    // The clip keeps long text off the border lines; restore() lifts it again before the next
    // panel is drawn.
    painter.setClipRect(inner);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(font());
    const QRect band = rect().adjusted(0, 2, 0, 0);
    if (panels_.empty()) {
        DrawPanel(painter, band.adjusted(0, 0, -1, -1), simpleText_);
        return;
    }
    int left = 0;
    for (const Panel& panel : panels_) {
        // Panels keep their widths; one that would pass the right edge is cut there.
        const int right = std::min(left + panel.width, band.right() + 1) - 2;
        // The right end is inclusive and one pixel stays free after it: a panel 100 wide at 0
        // covers pixels 0 to 98. One of width 2 or less is not drawn.
        if (right > left)
            DrawPanel(painter, QRect(QPoint(left, band.top()), QPoint(right, band.bottom() - 1)),
                      panel.text);
        left += panel.width;
    }
}

} // namespace shared::gui
