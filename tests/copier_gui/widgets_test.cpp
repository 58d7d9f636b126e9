// The main window's own widgets: the folder tree list with its drive selector and the status
// bar.
#include "copier/gui/folder_tree.h"
#include "copier/gui/status_bar.h"
#include "tests/copier_gui/gui_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

using copier::gui::TDirectoryListBox;
using copier::gui::TDriveComboBox;
using testsupport::MakeFolders;
using testsupport::TempFolder;

namespace {

QStringList Children(TDirectoryListBox& list) {
    QStringList names;
    QTreeWidgetItem* current = list.currentItem();
    for (int i = 0; current != nullptr && i < current->childCount(); ++i)
        names << current->child(i)->text(0);
    return names;
}

// The item of the chain or the children shown for `name`.
QTreeWidgetItem* ItemNamed(TDirectoryListBox& list, const QString& name) {
    const QList<QTreeWidgetItem*> found =
        list.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

TEST(DirectoryListBox, ShowsThePathAndTheFoldersInsideAndMovesByActivation) {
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
    EXPECT_EQ(list.topLevelItem(0)->text(0), "/");

    QSignalSpy changed(&list, &TDirectoryListBox::DirectoryChanged);
    emit list.itemActivated(ItemNamed(list, "A"), 0);
    EXPECT_EQ(list.Directory(), folder / "A");
    EXPECT_EQ(changed.count(), 1);

    // A folder that cannot be opened changes nothing.
    EXPECT_FALSE(list.SetDirectory(folder / "missing"));
    EXPECT_FALSE(list.SetDirectory(folder / "file.txt"));
    EXPECT_EQ(list.Directory(), folder / "A");

    // Locked, activation goes nowhere.
    list.SetLocked(true);
    emit list.itemActivated(list.topLevelItem(0), 0);
    EXPECT_EQ(list.Directory(), folder / "A");
}

TEST(DirectoryListBox, RereadingShowsNewFoldersAndLeavesAFolderThatWentAway) {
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

TEST(DriveComboBox, ListsMountedVolumesAndFollowsItsList) {
    TempFolder folder;
    TDirectoryListBox list;
    TDriveComboBox drives;
    drives.SetDirList(&list);
    ASSERT_GE(drives.count(), 1);
    EXPECT_GE(drives.findData(QByteArray("/")), 0);
    ASSERT_TRUE(list.SetDirectory(folder.Path()));
    // The volume shown holds the list's folder.
    const std::string root = drives.Drive();
    EXPECT_TRUE(root == "/" || folder.Path().rfind(root + "/", 0) == 0) << root;
    // Choosing the root volume moves the list there.
    const int rootIndex = drives.findData(QByteArray("/"));
    drives.setCurrentIndex(rootIndex);
    emit drives.activated(rootIndex);
    EXPECT_EQ(list.Directory(), "/");
}

TEST(Resources, ProgramIconIsBuiltIn) {
    EXPECT_FALSE(QIcon(QStringLiteral(":/mirvane/mirvane.png")).isNull());
    EXPECT_FALSE(QIcon(QStringLiteral(":/mirvane/mirvane-32.png")).pixmap(32, 32).isNull());
}
