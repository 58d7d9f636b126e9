// The progress gauge of the main window: a horizontal bar over a range with the percentage done
// written in its middle. The text takes the bar's colour over the empty part and the background's
// colour over the filled part, so it stays readable wherever the bar ends.
#pragma once

#include <QColor>
#include <QWidget>

namespace lister::gui {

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

    void SetForeColor(const QColor& color);
    void SetBackColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t minValue_ = 0;
    int64_t maxValue_ = 100;
    int64_t progress_ = 0;
    QColor foreColor_ = Qt::blue;
    QColor backColor_ = Qt::white;
};

} // namespace lister::gui
