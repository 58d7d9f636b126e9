// The folders a job uses are the folders the user sees chosen: a single click on a sub-folder
// of either list highlights it, and the copy command then takes both highlighted folders,
// shows them as current and copies from and into them.
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "shared/gui/folder_list.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/test_images.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using copier::gui::TFormCopySettingDlg;
using copier::gui::TMainForm;
using guitest::ModalScript;
using shared::gui::TDirectoryListBox;
using testsupport::Exists;

namespace {

// Clicks once on the row of `path`, as the user does with the mouse.
void ClickOnce(TDirectoryListBox& list, const std::string& path) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.RowPath(row) != path)
            continue;
        list.scrollToItem(list.item(row));
        const QRect rect = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        return;
    }
    ADD_FAILURE() << "no row for " << path;
}

TEST(ChosenFolderTest, ACopyAfterOneClickOnASubFolderInEachListUsesThoseFolders) {
    testsupport::TempFolder folder;
    const std::string source = folder / "source";
    const std::string dest = folder / "dest";
    // The set clicked in the source list, and another set beside it that must stay untouched.
    guitest::WriteJpeg(source + "/set1/a/big.jpg", 300, 240, 1);
    guitest::WriteJpeg(source + "/set2/a/other.jpg", 300, 240, 2);
    testsupport::MakeFolders(dest + "/dst1");
    testsupport::MakeFolders(dest + "/dst2");
    const std::string ini = folder / "mirvane.INI";
    testsupport::WriteFile(ini, "[Parameters]\r\nCopyFromDir=" + source + "\r\nCopyToDir=" + dest +
                                    "\r\nFlagRenameNumber=0\r\n");
    TMainForm form(TMainForm::Options{ini, folder / "mirvane.TXT"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* sourceList = form.findChild<TDirectoryListBox*>(QStringLiteral("DirectoryListBox1"));
    auto* destList = form.findChild<TDirectoryListBox*>(QStringLiteral("DirectoryListBox2"));
    QApplication::processEvents();
    ClickOnce(*sourceList, source + "/set1");
    ClickOnce(*destList, dest + "/dst2");
    EXPECT_EQ(sourceList->Directory(), source); // a click only highlights
    EXPECT_EQ(destList->Directory(), dest);

    std::string sourceWhileDialogOpen;
    std::string destWhileDialogOpen;
    ModalScript script;
    script
        .Then<QMessageBox>([](QMessageBox* box) {
            guitest::ClickMessageBoxButton(box, QMessageBox::Yes); // no copy list loaded
        })
        .Then<TFormCopySettingDlg>([&](TFormCopySettingDlg* dialog) {
            sourceWhileDialogOpen = sourceList->Directory();
            destWhileDialogOpen = destList->Directory();
            dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        })
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    form.C1Click();
    ASSERT_TRUE(script.Done());

    EXPECT_EQ(sourceWhileDialogOpen, source + "/set1");
    EXPECT_EQ(destWhileDialogOpen, dest + "/dst2");
    EXPECT_EQ(sourceList->RowPath(sourceList->CurrentFolderRow()), source + "/set1");
    EXPECT_EQ(destList->RowPath(destList->CurrentFolderRow()), dest + "/dst2");
    EXPECT_TRUE(Exists(dest + "/dst2/00000/big.jpg"));
    EXPECT_FALSE(Exists(dest + "/dst2/00000/other.jpg"));
    EXPECT_FALSE(Exists(dest + "/00000"));
    EXPECT_FALSE(Exists(dest + "/dst1/00000"));
}

} // namespace
