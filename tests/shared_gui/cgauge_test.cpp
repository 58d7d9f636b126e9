// The progress gauge of both main windows: the percentage it shows and the two looks.
#include "shared/gui/cgauge.h"

#include <QImage>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using shared::gui::TCGauge;

namespace {

TEST(GaugeTest, PercentageFollowsRangeAndPositionAndStaysInRange) {
    TCGauge gauge;
    struct Case {
        int64_t max, position;
        int percent;
        int64_t shown;
    };
    const Case cases[] = {
        {0, 0, 0, 0},  // an empty folder: no range
        {3, 1, 33, 1}, // the fraction is dropped
        {3, 2, 66, 2}, {3, 3, 100, 3},
        {7, 3, 42, 3}, {7, 9, 100, 7}, // beyond the range: held at the maximum
        {7, -2, 0, 0}, {200000, 199999, 99, 199999},
    };
    for (const Case& c : cases) {
        gauge.SetMaxValue(c.max);
        gauge.SetProgress(c.position);
        EXPECT_EQ(gauge.Progress(), c.shown) << c.max << " " << c.position;
        EXPECT_EQ(gauge.PercentDone(), c.percent) << c.max << " " << c.position;
        EXPECT_EQ(gauge.Text(), QString::number(c.percent) + "%");
    }
    // A smaller maximum pulls the position in with it.
    gauge.SetMaxValue(10);
    gauge.SetProgress(8);
    gauge.SetMaxValue(5);
    EXPECT_EQ(gauge.Progress(), 5);
}

TEST(GaugeTest, RangesOfAnySizeAndStartDoNotOverflow) {
    TCGauge gauge;
    gauge.SetMinValue(std::numeric_limits<int64_t>::min());
    gauge.SetMaxValue(std::numeric_limits<int64_t>::max());
    gauge.SetProgress(0);
    EXPECT_EQ(gauge.PercentDone(), 50);
    gauge.SetProgress(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(gauge.PercentDone(), 100);
    gauge.resize(120, 22);
    EXPECT_FALSE(gauge.grab().isNull());

    // A minimum above the maximum raises the maximum to it: an empty range, 0%.
    gauge.SetMaxValue(10);
    gauge.SetMinValue(20);
    EXPECT_EQ(gauge.MaxValue(), 20);
    EXPECT_EQ(gauge.Progress(), 20);
    EXPECT_EQ(gauge.PercentDone(), 0);
}

TEST(GaugeTest, BarIsBlueUpToThePositionWithoutABorder) {
    TCGauge gauge;
    gauge.resize(200, 20);
    gauge.SetMaxValue(4);
    gauge.SetProgress(1);
    const QImage shot = gauge.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::blue)); // no frame around the bar
    EXPECT_EQ(shot.pixelColor(10, 18), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(190, 18), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(199, 19), QColor(Qt::white));
}

TEST(GaugeTest, BlackLookHasAFrameAroundTheBar) {
    TCGauge gauge;
    gauge.SetForeColor(Qt::black);
    gauge.SetBorderVisible(true);
    gauge.resize(200, 20);
    gauge.SetMaxValue(4);
    gauge.SetProgress(1); // a quarter of the 198 pixels inside the frame
    const QImage shot = gauge.grab().toImage();
    for (const QPoint frame : {QPoint(0, 0), QPoint(199, 19), QPoint(190, 0), QPoint(0, 10)})
        EXPECT_EQ(shot.pixelColor(frame), QColor(Qt::black)) << frame.x() << "," << frame.y();
    EXPECT_EQ(shot.pixelColor(1, 18), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(49, 18), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(50, 18), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(198, 18), QColor(Qt::white));
}

} // namespace
