// The status bar of both programs' windows: panels of set widths cut at the right edge, or one
// simple text.
#include "shared/gui/status_bar.h"

#include <QImage>
#include <gtest/gtest.h>

using shared::gui::TStatusBar;

namespace {

TEST(StatusBarTest, PanelsKeepTheirWidthsAndAreCutAtTheRightEdge) {
    TStatusBar bar;
    bar.resize(300, bar.height());
    EXPECT_EQ(bar.height(), 19);
    bar.SetPanelWidths({180, 50, 50, 70, -5});
    ASSERT_EQ(bar.PanelCount(), 5);
    EXPECT_EQ(bar.PanelWidth(4), 0); // a negative width counts as none
    struct Case {
        int index, shown;
    };
    for (const Case c : {Case{0, 180}, Case{1, 50}, Case{2, 50}, Case{3, 20}, Case{4, 0}})
        EXPECT_EQ(bar.ShownPanelWidth(c.index), c.shown) << c.index;

    bar.SetPanelWidth(0, 100);
    EXPECT_EQ(bar.ShownPanelWidth(3), 70);
    bar.SetPanelText(1, QStringLiteral("640"));
    EXPECT_EQ(bar.PanelText(1), QStringLiteral("640"));
    EXPECT_EQ(bar.PanelText(0), QString());
    EXPECT_THROW(bar.SetPanelText(5, QStringLiteral("x")), std::out_of_range);

    // New widths start the texts afresh.
    bar.SetPanelWidths({150, 150});
    EXPECT_EQ(bar.PanelText(1), QString());
    EXPECT_FALSE(bar.grab().isNull());
}

TEST(StatusBarTest, WithoutPanelsOneTextIsDrawnAcrossTheBar) {
    TStatusBar bar;
    bar.resize(200, 19);
    const QImage empty = bar.grab().toImage();
    bar.SetSimpleText(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    EXPECT_EQ(bar.SimpleText(), QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    EXPECT_EQ(bar.PanelCount(), 0);
    const QImage written = bar.grab().toImage();
    // The text changes the pixels inside the sunken frame.
    int changed = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 19; ++y)
            changed += empty.pixel(x, y) != written.pixel(x, y);
    EXPECT_GT(changed, 20);
}

} // namespace
