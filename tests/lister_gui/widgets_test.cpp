// The window's own controls: the folder list with its drive selector, the preview.
#include "lister/gui/folder_list.h"
#include "lister/gui/picture_view.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QStorageInfo>
#include <QTest>
#include <gtest/gtest.h>

using lister::gui::TDirectoryListBox;
using lister::gui::TDriveComboBox;

namespace {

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

TEST(FolderListTest, DriveSelectorListsMountedVolumesAndFollowsTheFolder) {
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
}

TEST(PreviewTest, PictureIsDrawnCentredAtItsOwnSize) {
    lister::gui::TImage image;
    image.resize(101, 61);
    QImage picture(20, 10, QImage::Format_RGB888);
    picture.fill(Qt::red);
    image.SetPicture(picture);
    EXPECT_EQ(image.PictureRect(), QRect(40, 25, 20, 10));
    const QImage shot = image.grab().toImage();
    EXPECT_EQ(shot.pixelColor(40, 25), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(59, 34), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(39, 25), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(60, 34), QColor(Qt::red));
}

} // namespace
