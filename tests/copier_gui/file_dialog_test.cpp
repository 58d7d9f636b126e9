// The copy-list file dialogs: wide enough for the detail view's date, size and type columns,
// and their name-completion popup gone with the dialog once a name is chosen.
#include "copier/gui/main_form.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

using copier::gui::TMainForm;
using guitest::ModalScript;

namespace {

TEST(FileDialogTest, DetailColumnsShowWholeAndTheCompletionPopupClosesWithTheDialog) {
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "lists/first.FLS", "1000,10,1,1\r\n");
    testsupport::WriteFile(folder / "lists/second.FLS", "1001,10,1,1\r\n");
    TMainForm form(TMainForm::Options{folder / "mirvane.INI", folder / "mirvane.TXT"});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QAbstractItemView* popup = nullptr;
    int columnsWidth = 0;
    int roomWidth = 0;
    int columns = 0;
    bool popupShown = false;
    ModalScript script;
    script.Then<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(QString::fromStdString(folder / "lists"));
        dialog->setViewMode(QFileDialog::Detail);
        QApplication::processEvents();
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        // The dialog's file model reads the folder on a thread of its own: the rows (and with
        // them the completer's matches and the columns' contents) arrive some time after.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return details->model()->rowCount(details->rootIndex()) >= 2; }, 10000));
        QHeaderView* header = details->header();
        columns = header->count();
        for (int column = 0; column < header->count(); ++column)
            columnsWidth += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        roomWidth = details->viewport()->width();
        // The user types the start of a name and the completion popup opens; Enter then
        // takes the name.
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        ASSERT_NE(nameEdit->completer(), nullptr);
        nameEdit->setText(QStringLiteral("fir"));
        nameEdit->completer()->setCompletionPrefix(QStringLiteral("fir"));
        nameEdit->completer()->complete();
        popup = nameEdit->completer()->popup();
        popupShown = QTest::qWaitFor([&] { return popup->isVisible(); }, 5000);
        nameEdit->setText(QString::fromStdString(folder / "lists/first.FLS"));
        QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    form.N3Click();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(columns, 4); // name, size, type, date
    EXPECT_LE(columnsWidth, roomWidth);
    EXPECT_GT(roomWidth, 500);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popupShown);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(form.Job().Counters().CopyListCount, 1); // the list was read
}

} // namespace
