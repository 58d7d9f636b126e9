// The folder a job uses is the folder the user sees chosen: a single click on a sub-folder
// highlights it, and the create command then takes that folder, shows it as the current one
// and lists it, not the folder that was current before the click.
#include "lister/gui/setting_form.h"
#include "main_form_fixture.h"
#include "shared/gui/folder_list.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/test_images.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

using guitest::ModalScript;
using shared::gui::TDirectoryListBox;

namespace {

class ChosenFolderTest : public MainFormFixture {};

// Clicks once on the row of `path`, as the user does with the mouse.
void ClickOnce(TDirectoryListBox& list, const std::string& path) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.RowPath(row) != path)
            continue;
        const QRect rect = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        return;
    }
    ADD_FAILURE() << "no row for " << path;
}

TEST_F(ChosenFolderTest, ACreateAfterOneClickOnASubFolderListsThatFolder) {
    const std::string photos = start + "/photos";
    testsupport::MakeFolders(photos);
    guitest::WriteJpeg(photos + "/one.jpg", 40, 30, 1);
    guitest::WriteJpeg(photos + "/two.jpg", 30, 40, 2);
    guitest::WriteJpeg(start + "/parent.jpg", 30, 30, 3);
    Open();
    auto* list = Child<TDirectoryListBox>("DirectoryListBox1");
    QApplication::processEvents(); // the list lays out its rows
    ClickOnce(*list, photos);
    // The click only highlights: the current folder, drawn in bold, is still the one above.
    EXPECT_EQ(list->Directory(), start);
    EXPECT_EQ(list->RowPath(list->currentRow()), photos);
    EXPECT_EQ(list->RowPath(list->CurrentFolderRow()), start);

    std::string folderWhileDialogOpen;
    ModalScript script;
    script.Then<lister::gui::TSettingForm>([&](lister::gui::TSettingForm* dialog) {
        folderWhileDialogOpen = list->Directory();
        dialog->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
    });
    Child<QAction>("N1")->trigger();
    ASSERT_TRUE(script.Done());

    EXPECT_EQ(folderWhileDialogOpen, photos);
    EXPECT_EQ(list->Directory(), photos);
    EXPECT_EQ(list->RowPath(list->CurrentFolderRow()), photos);
    EXPECT_TRUE(list->item(list->CurrentFolderRow())->font().bold());
    const std::string page = testsupport::ReadFile(photos + "/index.html");
    EXPECT_NE(page.find("one.jpg"), std::string::npos);
    EXPECT_NE(page.find("two.jpg"), std::string::npos);
    EXPECT_FALSE(testsupport::Exists(start + "/index.html"));
    EXPECT_FALSE(testsupport::Exists(temp / "index.html"));
}

TEST_F(ChosenFolderTest, AHighlightedFolderThatWentAwayIsToldAndNothingRuns) {
    const std::string gone = start + "/gone";
    testsupport::MakeFolders(gone);
    guitest::WriteJpeg(start + "/parent.jpg", 30, 30, 3);
    Open();
    auto* list = Child<TDirectoryListBox>("DirectoryListBox1");
    QApplication::processEvents();
    ClickOnce(*list, gone);
    std::filesystem::remove(gone);

    guitest::SeenMessage seen;
    ModalScript script;
    script.Then<QMessageBox>(guitest::ReadMessage(seen));
    Child<QAction>("N1")->trigger();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(seen.text.contains(QStringLiteral("gone")));
    EXPECT_EQ(list->Directory(), start);
    EXPECT_FALSE(testsupport::Exists(start + "/index.html"));
}

} // namespace
