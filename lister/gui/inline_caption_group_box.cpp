#include "lister/gui/inline_caption_group_box.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace lister::gui {

namespace {

constexpr int kCaptionLeft = 8; // from the frame's left end, as the dialogs' own group boxes have
constexpr int kCaptionGap = 2;  // the break in the line on each side of the caption
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;

} // namespace

InlineCaptionGroupBox::InlineCaptionGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

QRect InlineCaptionGroupBox::FrameRect() const {
    return rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
}

QRect InlineCaptionGroupBox::CaptionRect() const {
    const QSize text = fontMetrics().size(kTextFlags, title());
    return {kCaptionLeft + kCaptionGap, 0, text.width(), fontMetrics().height()};
}

void InlineCaptionGroupBox::paintEvent(QPaintEvent*) {
    // The styles' own group box frame cannot be used: some (Fusion among them) move its top line
    // down by the caption's height themselves. An etched line, as classic dialogs draw it.
    QPainter painter(this);
    qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);
    if (title().isEmpty())
        return;
    const QRect caption = CaptionRect();
    painter.fillRect(caption.adjusted(-kCaptionGap, 0, kCaptionGap, 0),
                     palette().color(backgroundRole()));
    style()->drawItemText(&painter, caption, kTextFlags, palette(), isEnabled(), title(),
                          QPalette::WindowText);
}

} // namespace lister::gui
