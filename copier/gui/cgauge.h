// TCGauge: a horizontal progress bar with its percentage written across the middle, the text
// shown in the inverse colours where the bar has reached it.
#pragma once

#include <QWidget>

namespace copier::gui {

class TCGauge : public QWidget {
    Q_OBJECT
public:
    explicit TCGauge(QWidget* parent = nullptr);

    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    int Progress() const { return progress_; }
    // The range may be empty (maximum equal to the minimum): the gauge then shows 0%.
    void SetMinValue(int value);
    void SetMaxValue(int value);
    // Kept within the range.
    void SetProgress(int value);
    // Whole percent done, the fraction dropped.
    int PercentDone() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
};

} // namespace copier::gui
