// Windows kept on the screens: a place on a screen is kept, one partly or wholly off every
// screen is moved the least distance onto the screen it overlaps most, cut to that screen only
// where it is larger; and a dialog centred over an owner that is partly off the screen is
// moved onto it.
#include "shared/gui/screen_fit.h"
#include "shared/gui/window_look.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using shared::gui::FitOuterRect;

namespace {

TEST(ScreenFitTest, OuterRectsAreKeptOnAScreenAndOtherwiseMovedWhollyOntoOne) {
    // A 1280 x 900 primary screen with a 1024 x 768 one to its right; the primary alone; the
    // primary at scale 2, 640 x 450 points.
    const QList<QRect> two = {QRect(0, 0, 1280, 900), QRect(1280, 0, 1024, 768)};
    const QList<QRect> one = {QRect(0, 0, 1280, 900)};
    const QList<QRect> scaled = {QRect(0, 0, 640, 450)};
    const struct {
        const char* what;
        QList<QRect> screens;
        QRect outer;
        QRect fitted;
    } cases[] = {
        {"wholly on the primary: kept", two, {308, 107, 630, 460}, {308, 107, 630, 460}},
        {"wholly on the second: kept", two, {1400, 100, 630, 460}, {1400, 100, 630, 460}},
        {"across both screens: onto the one it overlaps most",
         two,
         {1000, 100, 630, 460},
         {1280, 100, 630, 460}},
        {"below the second screen's bottom", two, {1400, 600, 630, 460}, {1400, 308, 630, 460}},
        {"WindowLeft=1500 on a 1280-wide screen", one, {1500, 107, 630, 460}, {650, 107, 630, 460}},
        {"off every screen: onto the primary's nearest corner",
         two,
         {5000, 3000, 630, 460},
         {650, 440, 630, 460}},
        {"off every screen above and left", two, {-2000, -500, 630, 460}, {0, 0, 630, 460}},
        {"larger than its screen: cut to it", one, {10, 10, 1400, 1000}, {0, 0, 1280, 900}},
        {"the design place at scale 2: height cut, width kept",
         scaled,
         {308, 107, 630, 460},
         {10, 0, 630, 450}},
        {"no screen known: kept", {}, {5000, 0, 10, 10}, {5000, 0, 10, 10}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FitOuterRect(row.outer, row.screens), row.fitted) << row.what;
}

TEST(ScreenFitTest, ADialogOverAnOwnerPartlyOffTheScreenIsMovedOntoIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(area.right() - 100, area.bottom() - 50, 400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(201, 101);
    shared::gui::CentreDialogOver(&dialog, &owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents(); // the frame is known: the dialog is fitted once more
    EXPECT_TRUE(area.contains(dialog.frameGeometry()))
        << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " in " << area.width()
        << "x" << area.height() << " owner " << owner.frameGeometry().x() << ","
        << owner.frameGeometry().y();
    EXPECT_EQ(dialog.size(), QSize(201, 101));
}

} // namespace
