// TStatusBar: a status bar of text panels side by side, each with its own width; the last panel
// takes whatever width is left. Texts that do not fit are clipped.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace copier::gui {

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(int panelCount, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const { return panels_.at(index).text; }
    void SetPanelText(int index, const QString& text);
    // The set width of a panel. The last panel is shown up to the bar's right edge.
    int PanelWidth(int index) const { return panels_.at(index).width; }
    void SetPanelWidth(int index, int width);
    // The width a panel actually takes on screen.
    int ShownPanelWidth(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Panel {
        QString text;
        int width = 50;
    };
    QRect PanelRect(int index) const;

    std::vector<Panel> panels_;
};

} // namespace copier::gui
