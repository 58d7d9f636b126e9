// Files lying directly in the source folder are never copied (only the folders below it are
// collected); the window says so in the status bar and with a message when the job has ended.
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "shared/gui/status_bar.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/test_images.h"
#include "tests/shared_gui/window_driving.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using copier::gui::TFormCopySettingDlg;
using copier::gui::TMainForm;
using guitest::ModalScript;

namespace {

// Filled by RunCopy while the modal dialogs are open, so the test can check the texts after those
// windows have gone.
struct JobSeen {
    QString statusDuringJob;
    guitest::SeenMessage endMessage;
    // Stays false unless the box in the last scripted place has the object name SourceOwnFiles;
    // another message there still has its text read into endMessage.
    bool endMessageShown = false;
};

// Runs a copy with the stored settings and records what the window said about the source's
// own files.
JobSeen RunCopy(TMainForm& form) {
    // The script's handlers write into this local by reference, so it has to outlive the C1Click
    // call that opens the dialogs.
    JobSeen seen;
    auto* status = form.findChild<shared::gui::TStatusBar*>(QStringLiteral("StatusBar1"));
    ModalScript script;
    // The steps are queued before the click because C1Click does not return until its dialogs are
    // dealt with. Their order is the order the windows must appear in: question, settings, save
    // dialog, closing message.
    script
        .Then<QMessageBox>([](QMessageBox* box) {
            guitest::ClickMessageBoxButton(box, QMessageBox::Yes); // no copy list loaded
        })
        .Then<TFormCopySettingDlg>([](TFormCopySettingDlg* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        })
        .Then<QFileDialog>([&](QFileDialog* d) {
            // The save dialog is open inside C1Click, so the panel is read before the job's
            // closing message appears. Cancelling the dialog leaves no copy list behind, and the
            // closing message is still expected.
            seen.statusDuringJob = status->PanelText(0);
            guitest::CancelDialog(d);
        });
    script.Then<QMessageBox>([&](QMessageBox* box) {
        seen.endMessageShown = box->objectName() == QStringLiteral("SourceOwnFiles");
        guitest::ReadMessage(seen.endMessage)(box);
    });
    form.C1Click();
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // cannot be used in a function that returns JobSeen.
    EXPECT_TRUE(script.Done());
    return seen;
}

TEST(SourceOwnFilesTest, FilesDirectlyInTheSourceAreSaidInTheStatusBarAndAtTheEnd) {
    testsupport::TempFolder folder;
    const std::string source = folder / "source";
    const std::string dest = folder / "dest";
    // Two images directly in the source and no subfolder: the number looked for in both texts is
    // therefore 2, and nothing qualifies for copying.
    guitest::WriteJpeg(source + "/direct1.jpg", 300, 240, 1);
    guitest::WriteJpeg(source + "/direct2.jpg", 300, 240, 2);
    testsupport::MakeFolders(dest);
    const std::string ini = folder / "mirvane.INI";
    testsupport::WriteFile(ini, "[Parameters]\r\nCopyFromDir=" + source + "\r\nCopyToDir=" + dest +
                                    "\r\nFlagRenameNumber=0\r\n");
    TMainForm form(TMainForm::Options{ini, folder / "mirvane.TXT"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const JobSeen seen = RunCopy(form);
    EXPECT_TRUE(seen.statusDuringJob.contains(QStringLiteral("2")))
        << seen.statusDuringJob.toStdString();
    EXPECT_TRUE(seen.endMessageShown);
    EXPECT_TRUE(seen.endMessage.text.contains(QStringLiteral("2")))
        << seen.endMessage.text.toStdString();
    EXPECT_TRUE(seen.endMessage.text.contains(QString::fromStdString(source)));
    auto* status = form.findChild<shared::gui::TStatusBar*>(QStringLiteral("StatusBar1"));
    EXPECT_EQ(status->PanelText(0), seen.statusDuringJob); // still said when the job is over
    // 00000 is the folder the first copies go into, as the next test shows with 00000/below.jpg.
    // Its absence, together with a ScanCount of 0, shows that the two images were neither copied
    // nor counted as scanned.
    EXPECT_FALSE(testsupport::Exists(dest + "/00000"));
    EXPECT_EQ(form.Job().Counters().ScanCount, 0);
}

TEST(SourceOwnFilesTest, ASourceWithOnlySubFoldersGetsNoSuchMessage) {
    testsupport::TempFolder folder;
    const std::string source = folder / "source";
    const std::string dest = folder / "dest";
    // The only image lies one level down, in a, so the count of files directly in the source is
    // zero.
    guitest::WriteJpeg(source + "/a/below.jpg", 300, 240, 1);
    testsupport::MakeFolders(dest);
    const std::string ini = folder / "mirvane.INI";
    testsupport::WriteFile(ini, "[Parameters]\r\nCopyFromDir=" + source + "\r\nCopyToDir=" + dest +
                                    "\r\nFlagRenameNumber=0\r\n");
    TMainForm form(TMainForm::Options{ini, folder / "mirvane.TXT"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // RunCopy cannot serve here: it queues a fourth step for the closing message, and its Done
    // check would fail when that message rightly stays away.
    ModalScript script;
    script
        .Then<QMessageBox>(
            [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
        .Then<TFormCopySettingDlg>([](TFormCopySettingDlg* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        })
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    form.C1Click();
    ASSERT_TRUE(script.Done());
    // A closing message would have no step left to answer it and would be listed here, so the
    // empty list is what proves that none was shown.
    EXPECT_TRUE(script.Unexpected().isEmpty()) << script.Unexpected().join(',').toStdString();
    // Guards against passing for the wrong reason: the job did run and copied the image, under its
    // own name, into the first numbered folder.
    EXPECT_TRUE(testsupport::Exists(dest + "/00000/below.jpg"));
}

} // namespace
