// TCGauge: a horizontal progress bar over a range with the percentage done written in its middle.
// The text takes the bar's colour over the empty part and the background's colour over the filled
// part, so it stays readable wherever the bar ends. The colours and the single black border are
// properties: each program's window sets its own look.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace shared::gui {

class TCGauge : public QWidget {
    Q_OBJECT
public:
    explicit TCGauge(QWidget* parent = nullptr);

    int64_t MinValue() const { return minValue_; }
    int64_t MaxValue() const { return maxValue_; }
    int64_t Progress() const { return progress_; }
    // A maximum below the minimum is raised to it; the position is kept within the range.
    void SetMinValue(int64_t value);
    void SetMaxValue(int64_t value);
    void SetProgress(int64_t value);

    // (Progress - MinValue) * 100 / (MaxValue - MinValue), fraction dropped; 0 for an empty range.
    int PercentDone() const;
    QString Text() const { return QString::number(PercentDone()) + QLatin1Char('%'); }

    // The bar and the text over the empty part (blue unless set).
    QColor ForeColor() const { return foreColor_; }
    void SetForeColor(const QColor& color);
    // The empty part and the text over the bar (white unless set).
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& color);
    // A one-pixel black frame around the bar (none unless set).
    bool BorderVisible() const { return borderVisible_; }
    void SetBorderVisible(bool visible);

    QSize sizeHint() const override { return {100, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t minValue_ = 0;
    int64_t maxValue_ = 100;
    int64_t progress_ = 0;
    QColor foreColor_ = Qt::blue;
    QColor backColor_ = Qt::white;
    bool borderVisible_ = false;
};

} // namespace shared::gui
