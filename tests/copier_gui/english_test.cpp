// Mirvane in English: under a non-Japanese locale every text of the main window, its menus and
// toolbar, the copy settings dialog, the About box, the file dialogs' captions and every message
// box is English, the shortcuts stay, and Help opens the English help text.
#include "copier/gui/about_dlg.h"
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/shown_texts.h"
#include "tests/shared_gui/test_images.h"
#include "tests/shared_gui/window_driving.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

using copier::gui::TFormCopySettingDlg;
using copier::gui::TMainForm;
using guitest::JapaneseTexts;
using guitest::ModalScript;
using testsupport::TempFolder;

class EnglishTest : public ::testing::Test {
protected:
    guitest::EnglishWindows english{QStringLiteral("mirvane")};
    TempFolder folder;
};

TEST_F(EnglishTest, MainWindowMenusAndToolbarShowNoJapanese) {
    TMainForm form(TMainForm::Options{folder / "mirvane.INI", folder / "mirvane_en.TXT"});
    form.show();
    EXPECT_EQ(JapaneseTexts(&form), QStringList());
    EXPECT_EQ(form.findChild<QMenu*>("A1")->title(), "&Action");
    auto* abort = form.findChild<QAction*>("ActionAbort");
    EXPECT_EQ(abort->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(form.findChild<QAction*>("C1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(form.findChild<QAction*>("N3")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The toolbar's abort button shows the action without its mnemonic.
    EXPECT_EQ(form.findChild<QToolButton*>("SpeedButton3")->text(), "Abort");
}

TEST_F(EnglishTest, EveryDialogAndMessageBoxOfACopyShowsNoJapanese) {
    // The run of window_titles_test: the question, the settings dialog with its refusal, its
    // file error and its two file dialogs, the copy failures, the save offer and its failure,
    // loading a list, the About box and the allocation error.
    const std::string source = folder / "source";
    const std::string dest = folder / "dest";
    const std::string ini = folder / "mirvane.INI";
    guitest::WriteJpeg(source + "/a/one.jpg", 220, 220, 1);
    testsupport::MakeFolders(dest);
    testsupport::WriteFile(dest + "/00000", "in the way");
    testsupport::WriteFile(ini, "[Parameters]\r\nCopyFromDir=" + source + "\r\nCopyToDir=" + dest +
                                    "\r\n");
    TMainForm form(TMainForm::Options{ini, folder / "mirvane_en.TXT"});
    form.show();

    QStringList japanese;
    int windows = 0;
    auto read = [&](QWidget* window) {
        ++windows;
        japanese << JapaneseTexts(window);
    };
    auto readBox = [&](QMessageBox* box) {
        read(box);
        guitest::ClickMessageBoxButton(
            box, box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
    };
    ModalScript script;
    script.Then<QMessageBox>(readBox)
        .Then<TFormCopySettingDlg>([&](TFormCopySettingDlg* dialog) {
            read(dialog);
            ModalScript inner;
            inner.Then<QMessageBox>(readBox);
            auto* filesInFolder = dialog->findChild<QLineEdit*>("Edit3");
            filesInFolder->setText("0");
            dialog->StartButton()->click();
            filesInFolder->setText("5");
            dialog->findChild<QCheckBox*>("CheckBox4")->click();
            inner
                .Then<QFileDialog>([&](QFileDialog* d) {
                    read(d);
                    guitest::ChooseFile(d, "/sys/SearchList.SLS");
                })
                .Then<QMessageBox>(readBox);
            dialog->findChild<QPushButton*>("BitBtn5")->click();
            inner.Then<QFileDialog>([&](QFileDialog* d) {
                read(d);
                guitest::CancelDialog(d);
            });
            dialog->findChild<QPushButton*>("BitBtn4")->click();
            EXPECT_TRUE(inner.Done());
            dialog->findChild<QCheckBox*>("CheckBox1")->click();
            dialog->StartButton()->click();
        })
        .Then<QMessageBox>(readBox)
        .Then<QFileDialog>([&](QFileDialog* d) {
            read(d);
            guitest::ChooseFile(d, "/sys/CopyList.FLS");
        })
        .Then<QMessageBox>(readBox)
        .Then<QFileDialog>([&](QFileDialog* d) {
            read(d);
            guitest::CancelDialog(d);
        })
        .Then<copier::gui::TFormAboutDlg>([&](copier::gui::TFormAboutDlg* about) {
            read(about);
            about->OKButton()->click();
        })
        .Then<QMessageBox>(readBox);
    form.C1Click();
    form.N3Click();
    form.About1Click();
    form.AllocationFailed();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(windows, 12);
    EXPECT_EQ(japanese, QStringList()) << japanese.join("\n").toStdString();
    // The counters and the status bar after the job.
    EXPECT_EQ(JapaneseTexts(&form), QStringList());
}

TEST_F(EnglishTest, TheListCommandsStartButtonReadsMakeList) {
    TMainForm form(TMainForm::Options{folder / "mirvane.INI", folder / "mirvane_en.TXT"});
    form.show();
    QString startCaption;
    ModalScript script;
    script.Then<TFormCopySettingDlg>([&](TFormCopySettingDlg* dialog) {
        startCaption = dialog->StartButton()->text();
        dialog->reject();
    });
    form.N2Click();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(startCaption, "Make List");
}

TEST_F(EnglishTest, HelpOpensTheEnglishHelpText) {
    // Found the program's way: none stands beside the test program, so the installed one.
    TMainForm form(TMainForm::Options{folder / "mirvane.INI", {}});
    guitest::UrlRecorder receiver;
    QDesktopServices::setUrlHandler("file", &receiver, "Open");
    form.Help2Click();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(receiver.urls.size(), 1);
    EXPECT_TRUE(receiver.urls.front().path().endsWith("/mirvane/mirvane_en.TXT"))
        << receiver.urls.front().path().toStdString();
}

} // namespace
