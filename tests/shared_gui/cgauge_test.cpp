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

// Renders the gauge at a device pixel ratio, as a screen of that density shows it.
QImage RenderAt(TCGauge& gauge, qreal ratio) {
    QImage image(gauge.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta); // anything left unpainted shows
    gauge.render(&image);
    return image;
}

TEST(GaugeTest, FrameIsWholeAtDevicePixelRatioTwoAsAtOne) {
    TCGauge gauge;
    gauge.SetForeColor(Qt::black);
    gauge.SetBorderVisible(true);
    gauge.resize(120, 22);
    gauge.SetMaxValue(4);
    gauge.SetProgress(1);
    const QImage one = RenderAt(gauge, 1);
    const QImage two = RenderAt(gauge, 2);
    // Every point of the one-point frame is black at ratio 1, and each of the four device
    // pixels it covers at ratio 2: no gap in any line, no tick inside it.
    int framePoints = 0;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 120; ++x) {
            const bool frame = x == 0 || y == 0 || x == 119 || y == 21;
            if (!frame)
                continue;
            ++framePoints;
            ASSERT_EQ(one.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(two.pixelColor(2 * x + dx, 2 * y + dy), QColor(Qt::black))
                        << x << "," << y << " +" << dx << "," << dy;
        }
    }
    EXPECT_EQ(framePoints, 2 * 120 + 2 * 20);
    // Inside the frame, away from the text, the bar and the rest are the same at both ratios.
    for (const QPoint inside : {QPoint(3, 3), QPoint(20, 18), QPoint(100, 3), QPoint(116, 18)})
        EXPECT_EQ(two.pixelColor(inside * 2), one.pixelColor(inside))
            << inside.x() << "," << inside.y();
    EXPECT_EQ(one.pixelColor(100, 3), QColor(Qt::white));
    EXPECT_EQ(one.pixelColor(20, 18), QColor(Qt::black));
}

} // namespace
