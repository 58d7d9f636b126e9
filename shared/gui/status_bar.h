// TStatusBar: text panels of set widths, left to right, each drawn sunken; a panel that would pass
// the bar's right edge is cut there. Without panels the bar shows one text across its whole width
// (a dialog's hint line).
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace shared::gui {

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    // 19 pixels high, as wide as its place.
    explicit TStatusBar(QWidget* parent = nullptr);

    // No widths: the bar shows its simple text. The panels' texts start empty.
    void SetPanelWidths(const std::vector<int>& widths);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int PanelWidth(int index) const { return panels_.at(static_cast<std::size_t>(index)).width; }
    // A negative width counts as none.
    void SetPanelWidth(int index, int width);
    // The width a panel takes on screen: its own, cut at the bar's right edge.
    int ShownPanelWidth(int index) const;
    QString PanelText(int index) const { return panels_.at(static_cast<std::size_t>(index)).text; }
    void SetPanelText(int index, const QString& text);

    QString SimpleText() const { return simpleText_; }
    void SetSimpleText(const QString& text);

    QSize sizeHint() const override { return {200, 19}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Panel {
        int width = 0;
        QString text;
    };
    int PanelLeft(int index) const;
    void DrawPanel(QPainter& painter, const QRect& area, const QString& text);

    std::vector<Panel> panels_;
    QString simpleText_;
};

} // namespace shared::gui
