// A group box whose caption sits on its frame's top line, the line running through the caption's
// middle. Qt's own styles put the caption above the frame, so the frame's top line comes down to
// the caption's foot; controls placed close under the caption, as the settings dialog's are, would
// then have the line running through them.
#pragma once

#include <QGroupBox>

namespace lister::gui {

class InlineCaptionGroupBox : public QGroupBox {
    Q_OBJECT
public:
    InlineCaptionGroupBox(const QString& title, QWidget* parent = nullptr);

    // Where the frame is drawn: the whole box but for the upper half of the caption's line.
    QRect FrameRect() const;
    // Where the caption is drawn, on the frame's top line near its left end.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lister::gui
