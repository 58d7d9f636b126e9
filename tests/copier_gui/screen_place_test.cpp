// Mirvane on the screen: its window opens wholly on the screen, and its dialogs, centred over a
// window the user dragged partly off the screen, are moved onto it.
#include "copier/gui/about_dlg.h"
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using copier::gui::TMainForm;
using guitest::ModalScript;

namespace {

TEST(ScreenPlaceTest, TheWindowAndItsDialogsOpenWhollyOnTheScreen) {
    testsupport::TempFolder folder;
    TMainForm form(TMainForm::Options{folder / "mirvane.INI", folder / "mirvane.TXT"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(form.frameGeometry()));

    form.move(area.right() - 120, area.bottom() - 80); // the user dragged it there
    QApplication::processEvents();
    QRect aboutFrame;
    QRect settingsFrame;
    ModalScript script;
    script
        .Then<copier::gui::TFormAboutDlg>([&](copier::gui::TFormAboutDlg* about) {
            aboutFrame = about->frameGeometry();
            about->reject();
        })
        .Then<copier::gui::TFormCopySettingDlg>([&](copier::gui::TFormCopySettingDlg* dialog) {
            settingsFrame = dialog->frameGeometry();
            dialog->reject();
        });
    form.About1Click();
    form.N2Click();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(area.contains(aboutFrame)) << aboutFrame.x() << "," << aboutFrame.y();
    EXPECT_TRUE(area.contains(settingsFrame)) << settingsFrame.x() << "," << settingsFrame.y();
}

} // namespace
