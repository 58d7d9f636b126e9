// The folder choosers of both main windows: the folder list and its drive selector.
#include "shared/gui/folder_list.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using shared::gui::TDirectoryListBox;
using shared::gui::TDriveComboBox;
using testsupport::MakeFolders;
using testsupport::TempFolder;

namespace {

// The names of the rows below the current folder's: the folders inside it.
QStringList Children(const TDirectoryListBox& list) {
    QStringList names;
    for (int row = list.currentRow() + 1; row < list.count(); ++row)
        names << list.item(row)->text();
    return names;
}

// Opens the row shown for `name` the way the keyboard does.
void OpenRowNamed(TDirectoryListBox& list, const QString& name) {
    const QList<QListWidgetItem*> found = list.findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << name.toStdString();
    list.setCurrentItem(found.front());
    QTest::keyClick(&list, Qt::Key_Return);
}

TEST(FolderListTest, ShowsTheOpenPathThenTheSubFoldersAndCanBeSetAndReRead) {
    testsupport::TempFolder temp;
    testsupport::MakeFolders(temp / "pics/b");
    testsupport::MakeFolders(temp / "pics/A");
    testsupport::MakeFolders(temp / "pics/.hidden");
    testsupport::WriteFile(temp / "pics/file.jpg", "x");
    TDirectoryListBox list;
    ASSERT_TRUE(list.SetDirectory(temp / "pics/"));
    EXPECT_EQ(list.Directory(), temp / "pics"); // no trailing separator
    const int pathRows = list.count() - 2;
    EXPECT_EQ(list.RowPath(0), "/");
    EXPECT_EQ(list.RowPath(pathRows - 1), temp / "pics");
    EXPECT_EQ(list.currentRow(), pathRows - 1);
    EXPECT_EQ(list.RowPath(pathRows), temp / "pics/A"); // sorted with A-Z folded
    EXPECT_EQ(list.RowPath(pathRows + 1), temp / "pics/b");
    EXPECT_EQ(list.item(pathRows)->text(), QStringLiteral("A"));

    // Re-reading shows a folder made meanwhile.
    testsupport::MakeFolders(temp / "pics/c");
    list.Update();
    EXPECT_EQ(list.RowPath(list.count() - 1), temp / "pics/c");

    // A folder that cannot be opened leaves the list as it was.
    EXPECT_FALSE(list.SetDirectory(temp / "pics/missing"));
    EXPECT_FALSE(list.SetDirectory(temp / "pics/file.jpg"));
    EXPECT_FALSE(list.SetDirectory(""));
    EXPECT_EQ(list.Directory(), temp / "pics");

    // Relative and dotted paths are understood from the text.
    ASSERT_TRUE(list.SetDirectory(temp / "pics/A/../b/."));
    EXPECT_EQ(list.Directory(), temp / "pics/b");
    ASSERT_TRUE(list.SetDirectory("/"));
    EXPECT_EQ(list.Directory(), "/");
    EXPECT_EQ(list.RowPath(0), "/");
}

TEST(FolderListTest, DoubleClickOrEnterOnARowOpensIt) {
    testsupport::TempFolder temp;
    testsupport::MakeFolders(temp / "pics/inner");
    TDirectoryListBox list;
    list.resize(300, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(list.SetDirectory(temp / "pics"));
    QApplication::processEvents(); // the view lays out its rows
    const int innerRow = list.count() - 1;
    const QRect rect = list.visualItemRect(list.item(innerRow));
    ASSERT_TRUE(list.viewport()->rect().contains(rect.center()));
    // Through the window, as the desktop delivers it: press, release, press, double click.
    const QPoint at = list.viewport()->mapTo(&list, rect.center());
    QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(list.Directory(), temp / "pics/inner");
    // Up again to "pics", one row above the current one, with the keyboard.
    list.setCurrentRow(list.count() - 2);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.Directory(), temp / "pics");
}

TEST(DriveComboBoxTest, ListsMountedVolumesAndFollowsTheFolder) {
    testsupport::TempFolder temp;
    TDirectoryListBox list;
    TDriveComboBox drives;
    drives.SetDirList(&list);
    ASSERT_GT(drives.count(), 0);
    ASSERT_TRUE(list.SetDirectory(temp.Path()));
    // The volume shown is the one that holds the folder.
    const QByteArray expected =
        QFile::encodeName(QStorageInfo(QString::fromStdString(temp.Path())).rootPath());
    EXPECT_EQ(drives.Drive(), expected.toStdString());
    // Choosing a volume opens its root.
    const int rootIndex = drives.findData(QByteArray("/"));
    ASSERT_GE(rootIndex, 0);
    drives.setCurrentIndex(rootIndex);
    emit drives.activated(rootIndex);
    EXPECT_EQ(list.Directory(), "/");

    // While the list is locked, choosing a volume leaves it where it is.
    ASSERT_TRUE(list.SetDirectory(temp.Path()));
    list.SetLocked(true);
    drives.setCurrentIndex(rootIndex);
    emit drives.activated(rootIndex);
    EXPECT_EQ(list.Directory(), temp.Path());
    EXPECT_EQ(drives.Drive(), expected.toStdString());
}

TEST(FolderListTest, OpeningARowSignalsTheChangeUnlessTheListIsLocked) {
    TempFolder folder;
    MakeFolders(folder / "b");
    MakeFolders(folder / "A");
    MakeFolders(folder / ".hidden");
    testsupport::WriteFile(folder / "file.txt", "x");
    TDirectoryListBox list;
    list.show();
    ASSERT_TRUE(list.SetDirectory(folder.Path() + "/b/../"));
    EXPECT_EQ(list.Directory(), folder.Path());
    EXPECT_EQ(Children(list), QStringList({"A", "b"}));
    EXPECT_EQ(list.item(0)->text(), "/");

    QSignalSpy changed(&list, &TDirectoryListBox::DirectoryChanged);
    OpenRowNamed(list, "A");
    EXPECT_EQ(list.Directory(), folder / "A");
    EXPECT_EQ(changed.count(), 1);
    // Setting the folder it already shows is no change.
    ASSERT_TRUE(list.SetDirectory(folder / "A"));
    EXPECT_EQ(changed.count(), 1);

    // A folder that cannot be opened changes nothing.
    EXPECT_FALSE(list.SetDirectory(folder / "missing"));
    EXPECT_FALSE(list.SetDirectory(folder / "file.txt"));
    EXPECT_EQ(list.Directory(), folder / "A");

    // Locked, opening a row goes nowhere.
    list.SetLocked(true);
    OpenRowNamed(list, "/");
    EXPECT_EQ(list.Directory(), folder / "A");
    EXPECT_EQ(changed.count(), 1);
}

TEST(FolderListTest, RereadingShowsNewFoldersAndLeavesAFolderThatWentAway) {
    TempFolder folder;
    MakeFolders(folder / "root/gone/deeper");
    TDirectoryListBox list;
    ASSERT_TRUE(list.SetDirectory(folder / "root/gone/deeper"));
    MakeFolders(folder / "root/gone/deeper/new");
    list.Update();
    EXPECT_EQ(Children(list), QStringList({"new"}));

    std::filesystem::remove_all(folder / "root/gone");
    // While a job uses it, the folder stays the current one.
    list.SetLocked(true);
    list.Update();
    EXPECT_EQ(list.Directory(), folder / "root/gone/deeper");
    EXPECT_TRUE(Children(list).isEmpty());
    // Otherwise the nearest folder above that still exists.
    list.SetLocked(false);
    list.Update();
    EXPECT_EQ(list.Directory(), folder / "root");
}

} // namespace

namespace {

QImage IconPicture(const QListWidgetItem* row) {
    return row->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(FolderListTest, OpenPathAndSubFoldersAreDrawnApartAndTheCurrentFolderIsMarked) {
    testsupport::TempFolder temp;
    testsupport::MakeFolders(temp / "pics/inner");
    testsupport::MakeFolders(temp / "pics/other");
    TDirectoryListBox list;
    ASSERT_TRUE(list.SetDirectory(temp / "pics"));
    const int current = list.CurrentFolderRow();
    ASSERT_EQ(list.RowPath(current), temp / "pics");
    // Every row down to the current folder is an open folder, every sub-folder a closed one,
    // and the two pictures differ.
    const QImage open = IconPicture(list.item(0));
    const QImage closed = IconPicture(list.item(current + 1));
    EXPECT_NE(open, closed);
    for (int row = 0; row < list.count(); ++row) {
        EXPECT_EQ(IconPicture(list.item(row)), row <= current ? open : closed) << row;
        EXPECT_EQ(list.item(row)->font().bold(), row == current) << row;
        // The whole path of each row is its tooltip.
        EXPECT_EQ(list.item(row)->toolTip().toStdString(), list.RowPath(row)) << row;
    }
    // At two pixels per point the icon has a picture of its own, not a magnified one.
    EXPECT_EQ(list.item(0)->icon().availableSizes().size(), 2);
}

TEST(FolderListTest, AHighlightedRowBecomesCurrentOnlyWhenACommandTakesIt) {
    testsupport::TempFolder temp;
    testsupport::MakeFolders(temp / "pics/inner");
    TDirectoryListBox list;
    list.resize(300, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(list.SetDirectory(temp / "pics"));
    QApplication::processEvents();
    const QRect rect = list.visualItemRect(list.item(list.count() - 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(list.Directory(), temp / "pics");
    EXPECT_EQ(list.HighlightedFolder(), temp / "pics/inner");
    EXPECT_EQ(list.RowPath(list.CurrentFolderRow()), temp / "pics");

    // While locked (a job uses the folder) nothing moves.
    list.SetLocked(true);
    EXPECT_TRUE(list.TakeHighlightedFolder());
    EXPECT_EQ(list.Directory(), temp / "pics");
    list.SetLocked(false);

    QSignalSpy changed(&list, &TDirectoryListBox::DirectoryChanged);
    EXPECT_TRUE(list.TakeHighlightedFolder());
    EXPECT_EQ(list.Directory(), temp / "pics/inner");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list.HighlightedFolder(), temp / "pics/inner");
    // Taken again with nothing newly highlighted: nothing changes.
    EXPECT_TRUE(list.TakeHighlightedFolder());
    EXPECT_EQ(changed.count(), 1);

    // A highlighted folder that went away is not taken; the list is read again.
    testsupport::MakeFolders(temp / "pics/inner/gone");
    list.Update();
    list.setCurrentRow(list.count() - 1);
    std::filesystem::remove(temp / "pics/inner/gone");
    EXPECT_FALSE(list.TakeHighlightedFolder());
    EXPECT_EQ(list.Directory(), temp / "pics/inner");
    EXPECT_EQ(list.count(), list.CurrentFolderRow() + 1);
}
