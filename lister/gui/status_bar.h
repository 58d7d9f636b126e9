// A status bar of text panels of fixed widths, left to right, each drawn sunken; or, without
// panels, one text across the whole bar (the dialogs' hint line).
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace lister::gui {

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // No widths: the bar shows its simple text.
    void SetPanelWidths(const std::vector<int>& widths);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int PanelWidth(int index) const { return panels_.at(static_cast<std::size_t>(index)).width; }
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
    void DrawPanel(QPainter& painter, const QRect& area, const QString& text);

    std::vector<Panel> panels_;
    QString simpleText_;
};

} // namespace lister::gui
