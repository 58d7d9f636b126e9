// Every Alt+letter of Mirvane's windows acts: no two texts of one window, or of one menu, share
// a key, in Japanese and in English.
#include "copier/gui/about_dlg.h"
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "tests/shared_gui/mnemonics.h"
#include "tests/shared_gui/shown_texts.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <optional>

using copier::gui::TMainForm;

namespace {

TEST(MnemonicsTest, NoTwoTextsOfAWindowOrMenuShareAKeyInEitherLanguage) {
    testsupport::TempFolder folder;
    for (const bool english : {false, true}) {
        std::optional<guitest::EnglishWindows> translation;
        if (english)
            translation.emplace(QStringLiteral("mirvane"));
        TMainForm window(TMainForm::Options{folder / "mirvane.INI", folder / "mirvane.TXT"});
        copier::gui::TFormCopySettingDlg settings(&window, window.Job().Settings(),
                                                  window.Profile());
        copier::gui::TFormAboutDlg about(&window);
        const QWidget* windows[] = {&window, &settings, &about};
        int withMnemonics = 0;
        for (const QWidget* each : windows) {
            EXPECT_EQ(guitest::MnemonicClashes(each), QStringList())
                << (english ? "English " : "Japanese ") << each->objectName().toStdString();
            for (const QAction* action : each->findChildren<QAction*>())
                withMnemonics += action->text().contains(QLatin1Char('&'));
        }
        // The table looked at real texts: the menus have mnemonics in both languages.
        EXPECT_GE(withMnemonics, 5) << (english ? "English" : "Japanese");
    }
}

} // namespace
