// A stored window place off the screen, as a screen unplugged since or a smaller one leaves it:
// the window opens wholly on the screen with its stored size where that fits, and a place on
// the screen is kept as it was. The dialogs, centred over a window partly off the screen, are
// moved onto it too.
#include "lister/gui/about_form.h"
#include "lister/gui/setting_form.h"
#include "main_form_fixture.h"
#include "tests/shared_gui/modal_script.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using guitest::ModalScript;

namespace {

class ScreenPlaceTest : public MainFormFixture {
protected:
    QRect Area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(ScreenPlaceTest, AStoredPlaceOffEveryScreenOpensWhollyOnTheScreenWithItsSize) {
    const QRect area = Area();
    const struct {
        int left, top, width, height;
        QRect expected;
    } cases[] = {
        // Far right and below: moved to the bottom right corner, size kept.
        {area.right() + 700, area.bottom() + 500, 500, 400,
         QRect(area.right() + 1 - 500, area.bottom() + 1 - 400, 500, 400)},
        // 90% off the right edge, as WindowLeft=1500 on a 1280-wide screen.
        {area.right() - 30, 20, 500, 400, QRect(area.right() + 1 - 500, 20, 500, 400)},
        // Above and left of the screen.
        {-900, -700, 500, 400, QRect(area.left(), area.top(), 500, 400)},
        // Larger than the screen: cut to it.
        {10, 10, area.width() + 400, area.height() + 300, area},
        // On the screen: kept as stored.
        {40, 30, 500, 400, QRect(40, 30, 500, 400)},
    };
    for (const auto& row : cases) {
        testsupport::WriteFile(ini, "[Parameters]\nWindowLeft=" + std::to_string(row.left) +
                                        "\nWindowTop=" + std::to_string(row.top) +
                                        "\nWindowWidth=" + std::to_string(row.width) +
                                        "\nWindowHeight=" + std::to_string(row.height) + "\n");
        auto& window = Open();
        EXPECT_EQ(window.frameGeometry(), row.expected) << row.left << "," << row.top;
        EXPECT_TRUE(area.contains(window.frameGeometry()));
        form.reset();
    }
}

TEST_F(ScreenPlaceTest, DialogsOverAWindowPartlyOffTheScreenOpenWhollyOnIt) {
    auto& window = Open();
    const QRect area = Area();
    window.move(area.right() - 120, area.bottom() - 80); // the user dragged it there
    QApplication::processEvents();
    QRect aboutFrame;
    QRect settingsFrame;
    ModalScript script;
    script
        .Then<lister::gui::TAboutForm>([&](lister::gui::TAboutForm* about) {
            aboutFrame = about->frameGeometry();
            about->reject();
        })
        .Then<lister::gui::TSettingForm>([&](lister::gui::TSettingForm* dialog) {
            settingsFrame = dialog->frameGeometry();
            dialog->reject();
        });
    Child<QAction>("About1")->trigger();
    Child<QAction>("N1")->trigger();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(area.contains(aboutFrame));
    EXPECT_TRUE(area.contains(settingsFrame));
    EXPECT_EQ(aboutFrame.size(), QSize(381, 141) + (window.frameGeometry().size() - window.size()));
}

} // namespace
