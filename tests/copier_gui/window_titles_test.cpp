// Every caption Mirvane shows reads exactly as its window gives it: the program sets no
// application display name (which window systems append to each caption as " — Mirvane"), and
// each dialog and message box has its own text as its title.
#include "copier/gui/about_dlg.h"
#include "copier/gui/application_setup.h"
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/suite_fixture.h"
#include "tests/shared_gui/test_images.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using copier::gui::TFormCopySettingDlg;
using copier::gui::TMainForm;
using guitest::ModalScript;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(WindowTitles, TheProgramSetsNoDisplayNameForWindowSystemsToAppend) {
    const QString name = QCoreApplication::applicationName();
    copier::gui::SetUpApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), "mirvane");
    // Without a display name of its own the application's display name is its name, whatever
    // that is at the time; one set explicitly would stay put and end every caption.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
    QCoreApplication::setApplicationName(name);
}

TEST(WindowTitles, EveryDialogAndMessageBoxHasExactlyItsText) {
    TempFolder folder;
    const std::string source = folder / "source";
    const std::string dest = folder / "dest";
    const std::string ini = folder / "mirvane.INI";
    guitest::WriteJpeg(source + "/a/one.jpg", 220, 220, 1);
    testsupport::MakeFolders(dest);
    WriteFile(dest + "/00000", "in the way"); // the copy fails: the failures box shows
    WriteFile(ini, "[Parameters]\r\nCopyFromDir=" + source + "\r\nCopyToDir=" + dest + "\r\n");
    TMainForm form(TMainForm::Options{ini, folder / "mirvane.TXT"});
    form.show();
    EXPECT_EQ(form.windowTitle(), "Mirvane");

    // Each modal window as it shows, by its class and its title.
    QStringList seen;
    auto record = [&seen](QWidget* window) {
        seen << QString::fromLatin1(window->metaObject()->className()) + " " +
                    window->windowTitle();
    };
    ModalScript script;
    script
        .Then<QMessageBox>([&](QMessageBox* box) { // the question before a copy
            record(box);
            guitest::ClickMessageBoxButton(box, QMessageBox::Yes);
        })
        .Then<TFormCopySettingDlg>([&](TFormCopySettingDlg* dialog) {
            record(dialog);
            // The dialog's own refusal, its file error and its two file dialogs.
            ModalScript inner;
            inner.Then<QMessageBox>([&](QMessageBox* box) {
                record(box);
                guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
            });
            auto* filesInFolder = dialog->findChild<QLineEdit*>("Edit3");
            filesInFolder->setText("0");
            dialog->StartButton()->click();
            filesInFolder->setText("5");
            dialog->findChild<QCheckBox*>("CheckBox4")->click();
            inner
                .Then<QFileDialog>([&](QFileDialog* d) {
                    record(d);
                    guitest::ChooseFile(d, "/sys/SearchList.SLS");
                })
                .Then<QMessageBox>([&](QMessageBox* box) {
                    record(box);
                    guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
                });
            dialog->findChild<QPushButton*>("BitBtn5")->click();
            inner.Then<QFileDialog>([&](QFileDialog* d) {
                record(d);
                guitest::CancelDialog(d);
            });
            dialog->findChild<QPushButton*>("BitBtn4")->click();
            EXPECT_TRUE(inner.Done());
            dialog->findChild<QCheckBox*>("CheckBox1")->click();
            dialog->StartButton()->click();
        })
        .Then<QMessageBox>([&](QMessageBox* box) { // the copy failures
            record(box);
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        })
        .Then<QFileDialog>([&](QFileDialog* d) { // the save offer at the job's end
            record(d);
            guitest::ChooseFile(d, "/sys/CopyList.FLS");
        })
        .Then<QMessageBox>([&](QMessageBox* box) { // the list could not be saved
            record(box);
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        })
        .Then<QFileDialog>([&](QFileDialog* d) { // loading a list
            record(d);
            guitest::CancelDialog(d);
        })
        .Then<copier::gui::TFormAboutDlg>([&](copier::gui::TFormAboutDlg* about) {
            record(about);
            about->OKButton()->click();
        })
        .Then<QMessageBox>([&](QMessageBox* box) { // memory ran out
            record(box);
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        });
    form.C1Click();
    form.N3Click();
    form.About1Click();
    form.AllocationFailed();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty()) << script.Unexpected().join(", ").toStdString();
    // The search-list load dialog has no caption of its own and shows Qt's, as every open
    // dialog without one does.
    const QString qtOpenCaption = QFileDialog().windowTitle();
    const QStringList expected(
        {"QMessageBox Mirvane", "copier::gui::TFormCopySettingDlg ｺﾋﾟｰ動作設定",
         "QMessageBox Mirvane", "QFileDialog 拡張子検索ﾘｽﾄの保存", "QMessageBox Mirvane",
         "QFileDialog " + qtOpenCaption, "QMessageBox Mirvane", "QFileDialog ｺﾋﾟｰﾘｽﾄの保存",
         "QMessageBox Mirvane", "QFileDialog ｺﾋﾟｰﾘｽﾄの読み込み",
         "copier::gui::TFormAboutDlg ﾊﾞｰｼﾞｮﾝ情報", "QMessageBox Mirvane"});
    EXPECT_EQ(seen.join('\n').toStdString(), expected.join('\n').toStdString());
}
