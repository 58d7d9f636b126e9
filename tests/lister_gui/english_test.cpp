// Ondrel in English: under a non-Japanese locale every text of the main window, its menus, the
// settings dialog with its hints, the About box and the message boxes is English, the shortcuts
// stay, and Help opens the English help text.
#include "lister/gui/about_form.h"
#include "lister/gui/setting_form.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/ui_language.h"
#include "tests/lister_gui/main_form_fixture.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/shown_texts.h"
#include "tests/shared_gui/window_driving.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

namespace {

using guitest::JapaneseTexts;
using guitest::ModalScript;
using lister::ListNotice;
using lister::ListNoticeKind;
using shared::gui::UiLanguage;

class EnglishTest : public MainFormFixture {
protected:
    ~EnglishTest() override { form.reset(); } // before the English texts go

    guitest::EnglishWindows english{QStringLiteral("ondrel")};
};

TEST(UiLanguageTest, JapaneseOnlyWhereTheUserPrefersItToEnglish) {
    const struct {
        QStringList languages;
        UiLanguage expected;
    } cases[] = {
        {{"ja-JP"}, UiLanguage::Japanese},
        {{"ja"}, UiLanguage::Japanese},
        {{"de-DE", "ja-JP"}, UiLanguage::Japanese}, // no German texts: the next choice
        {{"en-GB", "ja-JP"}, UiLanguage::English},
        {{"en-US"}, UiLanguage::English},
        {{"C"}, UiLanguage::English},
        {{"fr-FR"}, UiLanguage::English},
        {{}, UiLanguage::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shared::gui::ChooseUiLanguage(c.languages), c.expected)
            << c.languages.join(',').toStdString();
}

TEST_F(EnglishTest, MainWindowMenusAndToolbarShowNoJapanese) {
    auto& window = Open();
    EXPECT_EQ(JapaneseTexts(&window), QStringList());
    // The translation is really in place, and the shortcuts are the Japanese windows' own.
    EXPECT_EQ(Child<QMenu>("File1")->title(), "&File");
    EXPECT_EQ(Child<QAction>("N1")->text(), "&Create...");
    EXPECT_EQ(Child<QAction>("N1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(Child<QAction>("A1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(Child<QAction>("B1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(Child<QAbstractButton>("SpeedButton3")->text(), "Show List");

    // A finished run names its page in the status bar in English.
    window.StartJob();
    const QString said = Child<shared::gui::TStatusBar>("StatusBar1")->PanelText(0);
    EXPECT_TRUE(said.startsWith("Finished ")) << said.toStdString();
    EXPECT_EQ(JapaneseTexts(&window), QStringList());
}

TEST_F(EnglishTest, SettingsDialogAndItsHintsShowNoJapanese) {
    auto& window = Open();
    window.Settings().MakeSmallImage = true; // every check box enabled, so each shows its hint
    window.Settings().DisplayDateTime = true;
    QStringList hints;
    ModalScript script;
    script.Then<lister::gui::TSettingForm>([&](lister::gui::TSettingForm* dialog) {
        EXPECT_EQ(JapaneseTexts(dialog), QStringList());
        auto* hintLine = dialog->findChild<shared::gui::TStatusBar*>("StatusBar1");
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            QTest::mouseMove(dialog->windowHandle(), box->mapTo(dialog, box->rect().center()));
            QApplication::processEvents();
            if (!hintLine->SimpleText().isEmpty())
                hints << hintLine->SimpleText();
        }
        dialog->reject();
    });
    Child<QAction>("N1")->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(hints.size(), 10); // the ten check boxes with a hint
    for (const QString& hint : hints)
        EXPECT_FALSE(guitest::HasJapanese(hint)) << hint.toStdString();
}

TEST_F(EnglishTest, AboutBoxAndMessageBoxesShowNoJapanese) {
    auto& window = Open();
    QStringList seen;
    auto read = [&seen](QWidget* box) {
        seen << JapaneseTexts(box);
        box->close();
    };
    ModalScript script;
    script.Then<lister::gui::TAboutForm>([&](lister::gui::TAboutForm* about) {
        EXPECT_EQ(about->windowTitle(), "About Ondrel");
        read(about);
    });
    Child<QAction>("About1")->trigger();

    // No list page yet; the help text that no program takes; every notice of a job.
    openResult = false;
    testsupport::WriteFile(start + "/index.html", "<html></html>");
    int boxes = 0;
    auto readBox = [&](QMessageBox* box) {
        ++boxes;
        read(box);
    };
    script.Then<QMessageBox>(readBox).Then<QMessageBox>(readBox);
    Child<QAction>("B1")->trigger();
    QTest::qWait(20);
    window.Settings().MakeSmallImage = true;
    Child<QAction>("B1")->trigger();
    for (ListNoticeKind kind :
         {ListNoticeKind::TooFewLevels, ListNoticeKind::TooFewLevelsWithReducedImages,
          ListNoticeKind::ContinuousRunEnded, ListNoticeKind::ReducedImageNotSaved,
          ListNoticeKind::ReducedImagesOverSources, ListNoticeKind::MaxPixelUnusable,
          ListNoticeKind::ContinuousRunMetListedFolder}) {
        script.Then<QMessageBox>(readBox);
        window.Noticed(ListNotice{kind, start + "/00001"});
    }
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(boxes, 9);
    EXPECT_EQ(seen, QStringList());
}

TEST_F(EnglishTest, HelpOpensTheEnglishHelpText) {
    testsupport::WriteFile(program + "/ondrel.TXT", "ヘルプ");
    testsupport::WriteFile(program + "/ondrel_en.TXT", "help");
    auto setup = WindowSetup();
    setup.helpFile.clear(); // found the program's way
    form = std::make_unique<lister::gui::TMainForm>(setup);
    form->show();
    EXPECT_EQ(form->HelpFileName(), program + "/ondrel_en.TXT");
    Child<QAction>("Help2")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(program + "/ondrel_en.TXT")));

    // In Japanese the same program folder gives the Japanese text.
    form.reset();
    shared::gui::RemoveTranslations();
    form = std::make_unique<lister::gui::TMainForm>(setup);
    EXPECT_EQ(form->HelpFileName(), program + "/ondrel.TXT");
}

} // namespace
