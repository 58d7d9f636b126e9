// The copy settings dialog, driven through its real controls: what it stores and what it leaves
// alone, the extension list boxes, the switch between its two groups, and search-list files.
#include "copier/core/copy_settings.h"
#include "copier/gui/about_dlg.h"
#include "copier/gui/copy_setting_dlg.h"
#include "shared/ini_file.h"
#include "shared/profile.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/suite_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using copier::CopySettings;
using copier::gui::TFormCopySettingDlg;
using guitest::ModalScript;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

template <typename T> T* Find(QWidget* dialog, const char* name) {
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QStringList Texts(QListWidget* listBox) {
    QStringList texts;
    for (int i = 0; i < listBox->count(); ++i)
        texts << listBox->item(i)->text();
    return texts;
}

std::string Read(const std::string& ini, const std::string& key) {
    return shared::ReadProfileString(ini, "Parameters", key, "<missing>");
}

// A settings record as the main window would hold it after loading `ini`.
struct Fixture {
    TempFolder folder;
    std::string ini = folder / "mirvane.INI";
    shared::TProfile profile;
    CopySettings settings;

    explicit Fixture(const std::string& iniText = {}) {
        if (!iniText.empty())
            WriteFile(ini, iniText);
        profile.SetFileName(ini);
        copier::LoadCopySettings(settings, profile);
    }
};

bool SameSettings(const CopySettings& a, const CopySettings& b) {
    return a.ImageCopy == b.ImageCopy && a.SmallImageCopy == b.SmallImageCopy &&
           a.CopyImageSize == b.CopyImageSize && a.DestFolderNumber == b.DestFolderNumber &&
           a.CopyFilesInFolder == b.CopyFilesInFolder && a.UnderMakedFolder == b.UnderMakedFolder &&
           a.NoExtensionNoCopy == b.NoExtensionNoCopy && a.FlagRenameNumber == b.FlagRenameNumber &&
           a.RenameNumber == b.RenameNumber && a.RenumberDigit == b.RenumberDigit &&
           a.ErrorSizeX == b.ErrorSizeX && a.ErrorSizeY == b.ErrorSizeY &&
           a.MoreImageTypes == b.MoreImageTypes && a.CopyFromDir == b.CopyFromDir &&
           a.CopyToDir == b.CopyToDir && a.NoCollectionExtensions == b.NoCollectionExtensions &&
           a.SearchExtensions == b.SearchExtensions;
}

const char* const kStoredIni = "[Parameters]\r\n"
                               "ImageCopy=1\r\n"
                               "CopyImageSize=300\r\n"
                               "NoCollectionExtension0=zip\r\n"
                               "NoCollectionExtension1=exe\r\n"
                               "SearchExtension0=txt\r\n";

} // namespace

TEST(CopySettingDialog, CancelLeavesSettingsListsAndIniUnchanged) {
    Fixture f(kStoredIni);
    f.settings.SearchExtensions = {"txt"};
    const CopySettings before = f.settings;
    const std::string iniBefore = ReadFile(f.ini);
    const std::string searchList = f.folder / "other.SLS";
    WriteFile(searchList, "doc\r\npdf\r\n");

    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    // Edits everywhere: numbers, check boxes, both lists, the group switch, a loaded search list.
    Find<QLineEdit>(&dialog, "Edit1")->setText("999");
    Find<QCheckBox>(&dialog, "CheckBox2")->setChecked(true);
    Find<QCheckBox>(&dialog, "CheckBox6")->setChecked(true);
    Find<QLineEdit>(&dialog, "Edit4")->setText("bmp");
    Find<QToolButton>(&dialog, "SpeedButton1")->click();
    auto* listBox1 = Find<QListWidget>(&dialog, "ListBox1");
    listBox1->setCurrentRow(0);
    Find<QToolButton>(&dialog, "SpeedButton2")->click();
    QTest::mouseClick(Find<QCheckBox>(&dialog, "CheckBox4"), Qt::LeftButton);
    {
        ModalScript script;
        script.Then<QFileDialog>(
            [&](QFileDialog* d) { guitest::ChooseFile(d, QString::fromStdString(searchList)); });
        Find<QPushButton>(&dialog, "BitBtn4")->click();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(Texts(Find<QListWidget>(&dialog, "ListBox2")), QStringList({"doc", "pdf"}));

    Find<QPushButton>(&dialog, "BitBtn2")->click();
    EXPECT_EQ(dialog.result(), TFormCopySettingDlg::CancelResult);
    EXPECT_TRUE(SameSettings(f.settings, before));
    EXPECT_EQ(ReadFile(f.ini), iniBefore);
}

TEST(CopySettingDialog, StartAndSettingsOnlyStoreTheSameKeysInOrder) {
    // Both buttons store every setting, the disabled group's too, read by the dialogs' number
    // rule; from an empty INI the keys come out in the order they were written.
    for (const char* button : {"BitBtn1", "BitBtn3"}) {
        SCOPED_TRACE(button);
        Fixture f;
        TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
        dialog.show();
        Find<QRadioButton>(&dialog, "RadioButton2")->setChecked(true);
        Find<QLineEdit>(&dialog, "Edit1")->setText("12abc");
        Find<QLineEdit>(&dialog, "Edit2")->setText(" -7");
        Find<QLineEdit>(&dialog, "Edit3")->setText("2x");
        Find<QCheckBox>(&dialog, "CheckBox2")->setChecked(true);
        Find<QCheckBox>(&dialog, "CheckBox3")->setChecked(false);
        Find<QCheckBox>(&dialog, "CheckBox5")->setChecked(false);
        Find<QCheckBox>(&dialog, "CheckBox6")->setChecked(true);
        Find<QLineEdit>(&dialog, "Edit5")->setText("abc");
        Find<QLineEdit>(&dialog, "Edit6")->setText("+5");
        Find<QLineEdit>(&dialog, "Edit7")->setText("3000x");
        Find<QLineEdit>(&dialog, "Edit8")->setText("  42 7");
        auto* listBox1 = Find<QListWidget>(&dialog, "ListBox1");
        while (listBox1->count() > 1)
            delete listBox1->takeItem(1);
        QTest::mouseClick(Find<QCheckBox>(&dialog, "CheckBox4"), Qt::LeftButton);
        Find<QLineEdit>(&dialog, "Edit9")->setText("Txt");
        Find<QToolButton>(&dialog, "SpeedButton3")->click();
        QTest::mouseClick(Find<QCheckBox>(&dialog, "CheckBox1"), Qt::LeftButton);

        Find<QPushButton>(&dialog, button)->click();
        EXPECT_EQ(dialog.result(), std::string(button) == "BitBtn1"
                                       ? TFormCopySettingDlg::StartResult
                                       : TFormCopySettingDlg::SettingsOnlyResult);
        EXPECT_EQ(ReadFile(f.ini), "[Parameters]\r\n"
                                   "SmallImageCopy=1\r\n"
                                   "CopyImageSize=12\r\n"
                                   "DestFolderNumber=-7\r\n"
                                   "CopyFilesInFolder=2\r\n"
                                   "UnderMakedFolder=1\r\n"
                                   "NoExtensionNoCopy=0\r\n"
                                   "ImageCopy=1\r\n"
                                   "FlagRenameNumber=0\r\n"
                                   "RenameNumber=0\r\n"
                                   "RenumberDigit=5\r\n"
                                   "ErrorSizeX=3000\r\n"
                                   "ErrorSizeY=42\r\n"
                                   "NoCollectionExtension0=asp\r\n"
                                   "NoCollectionExtension1=\r\n"
                                   "SearchExtension0=Txt\r\n"
                                   "SearchExtension1=\r\n"
                                   "MoreImageTypes=1\r\n");
        EXPECT_TRUE(f.settings.SmallImageCopy);
        EXPECT_EQ(f.settings.CopyImageSize, 12);
        EXPECT_EQ(f.settings.DestFolderNumber, -7);
        EXPECT_EQ(f.settings.NoCollectionExtensions, std::vector<std::string>({"asp"}));
        EXPECT_EQ(f.settings.SearchExtensions, std::vector<std::string>({"Txt"}));
        EXPECT_TRUE(f.settings.MoreImageTypes);
    }
}

TEST(CopySettingDialog, ShorterListEndsWithAnEmptyKeyAndLeavesOldKeysUnread) {
    Fixture f(
        "[Parameters]\r\n"
        "NoCollectionExtension0=a\r\nNoCollectionExtension1=b\r\nNoCollectionExtension2=c\r\n"
        "NoCollectionExtension3=d\r\nNoCollectionExtension4=e\r\nNoCollectionExtension5=\r\n");
    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    auto* listBox1 = Find<QListWidget>(&dialog, "ListBox1");
    ASSERT_EQ(Texts(listBox1), QStringList({"a", "b", "c", "d", "e"}));
    delete listBox1->takeItem(4);
    delete listBox1->takeItem(3);
    Find<QPushButton>(&dialog, "BitBtn3")->click();

    EXPECT_EQ(Read(f.ini, "NoCollectionExtension2"), "c");
    EXPECT_EQ(Read(f.ini, "NoCollectionExtension3"), "");
    EXPECT_EQ(Read(f.ini, "NoCollectionExtension4"), "e");
    EXPECT_EQ(Read(f.ini, "NoCollectionExtension5"), "");
    CopySettings reloaded;
    copier::LoadCopySettings(reloaded, f.profile);
    EXPECT_EQ(reloaded.NoCollectionExtensions, std::vector<std::string>({"a", "b", "c"}));

    // An emptied list writes an empty key 0, so the built-in list is in force again.
    TFormCopySettingDlg second(nullptr, f.settings, f.profile);
    second.show();
    Find<QListWidget>(&second, "ListBox1")->clear();
    Find<QPushButton>(&second, "BitBtn3")->click();
    EXPECT_EQ(Read(f.ini, "NoCollectionExtension0"), "");
    copier::LoadCopySettings(reloaded, f.profile);
    EXPECT_EQ(reloaded.NoCollectionExtensions, copier::BuiltInNoCollectionExtensions());
}

TEST(CopySettingDialog, ArrowButtonsAndSortedListBoxes) {
    Fixture f;
    f.settings.ImageCopy = false;
    f.settings.SearchExtensions = {"b", "A"};
    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    auto* edit9 = Find<QLineEdit>(&dialog, "Edit9");
    auto* listBox2 = Find<QListWidget>(&dialog, "ListBox2");
    auto* add = Find<QToolButton>(&dialog, "SpeedButton3");
    auto* remove = Find<QToolButton>(&dialog, "SpeedButton4");
    EXPECT_EQ(Texts(listBox2), QStringList({"A", "b"})); // sorted as they arrive

    QTest::mouseClick(add, Qt::LeftButton); // an empty field adds nothing
    EXPECT_EQ(listBox2->count(), 2);

    for (const char* text : {"jpg", "a", ".C", "jpg", "B"}) {
        edit9->setText(QString::fromLatin1(text));
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_TRUE(edit9->text().isEmpty());
    }
    // Ascending with A-Z case ignored; equal entries kept, in the order they came.
    EXPECT_EQ(Texts(listBox2), QStringList({".C", "A", "a", "b", "B", "jpg", "jpg"}));

    edit9->setText("typed");
    listBox2->clearSelection();
    listBox2->setCurrentRow(-1);
    QTest::mouseClick(remove, Qt::LeftButton); // nothing selected: nothing happens
    EXPECT_EQ(listBox2->count(), 7);
    EXPECT_EQ(edit9->text(), "typed");

    listBox2->setCurrentRow(5);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(edit9->text(), "jpg");
    EXPECT_EQ(Texts(listBox2), QStringList({".C", "A", "a", "b", "B", "jpg"}));

    Find<QPushButton>(&dialog, "BitBtn3")->click();
    EXPECT_EQ(f.settings.SearchExtensions,
              std::vector<std::string>({".C", "A", "a", "b", "B", "jpg"}));
}

TEST(CopySettingDialog, TitleCheckBoxesSwitchTheGroupsByClicks) {
    Fixture f;
    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    auto* checkBox1 = Find<QCheckBox>(&dialog, "CheckBox1");
    auto* checkBox4 = Find<QCheckBox>(&dialog, "CheckBox4");
    const std::vector<QWidget*> imageGroup = {
        Find<QWidget>(&dialog, "RadioButton1"), Find<QWidget>(&dialog, "Edit1"),
        Find<QWidget>(&dialog, "CheckBox5"), Find<QWidget>(&dialog, "ListBox1"),
        Find<QWidget>(&dialog, "SpeedButton2")};
    const std::vector<QWidget*> otherGroup = {
        Find<QWidget>(&dialog, "Edit9"), Find<QWidget>(&dialog, "ListBox2"),
        Find<QWidget>(&dialog, "BitBtn4"), Find<QWidget>(&dialog, "BitBtn5")};
    const std::vector<QWidget*> neither = {Find<QWidget>(&dialog, "Edit2"),
                                           Find<QWidget>(&dialog, "Edit3"),
                                           Find<QWidget>(&dialog, "BitBtn1")};
    auto expectState = [&](bool image) {
        EXPECT_EQ(checkBox1->isChecked(), image);
        EXPECT_EQ(checkBox4->isChecked(), !image);
        for (QWidget* w : imageGroup)
            EXPECT_EQ(w->isEnabled(), image) << w->objectName().toStdString();
        for (QWidget* w : otherGroup)
            EXPECT_EQ(w->isEnabled(), !image) << w->objectName().toStdString();
        for (QWidget* w : neither)
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    };
    expectState(true);
    QTest::mouseClick(checkBox1, Qt::LeftButton); // already ticked: stays ticked
    expectState(true);
    QTest::mouseClick(checkBox4, Qt::LeftButton);
    expectState(false);
    QTest::mouseClick(checkBox4, Qt::LeftButton);
    expectState(false);
    QTest::mouseClick(checkBox1, Qt::LeftButton);
    expectState(true);
    QTest::mouseClick(checkBox4, Qt::LeftButton);
    // A key press on a title box switches the same way as a click.
    checkBox1->setFocus();
    QTest::keyClick(checkBox1, Qt::Key_Space);
    expectState(true);

    QTest::mouseClick(checkBox4, Qt::LeftButton);
    Find<QPushButton>(&dialog, "BitBtn3")->click();
    EXPECT_FALSE(f.settings.ImageCopy);
    EXPECT_EQ(Read(f.ini, "ImageCopy"), "0");
}

TEST(CopySettingDialog, OpensOnTheOtherFilesGroupWhenImageCopyIsClear) {
    Fixture f("[Parameters]\r\nImageCopy=0\r\nSmallImageCopy=1\r\nCopyImageSize=-5\r\n"
              "MoreImageTypes=1\r\n");
    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    EXPECT_FALSE(Find<QCheckBox>(&dialog, "CheckBox1")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "CheckBox4")->isChecked());
    EXPECT_FALSE(Find<QWidget>(&dialog, "Edit4")->isEnabled());
    EXPECT_TRUE(Find<QWidget>(&dialog, "Edit9")->isEnabled());
    // Which files are images belongs to the image group, and shows as stored.
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "CheckBox6")->isChecked());
    EXPECT_FALSE(Find<QWidget>(&dialog, "CheckBox6")->isEnabled());
    // Its row lies inside the dialog, clear of the frames, the titles and the buttons.
    const QRect row = Find<QWidget>(&dialog, "CheckBox6")->geometry();
    EXPECT_TRUE(dialog.rect().contains(row));
    for (QWidget* other : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other->objectName() != "CheckBox6" && other->isVisible()) {
            EXPECT_FALSE(other->geometry().intersects(row)) << other->objectName().toStdString();
        }
    }
    EXPECT_TRUE(Find<QRadioButton>(&dialog, "RadioButton2")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&dialog, "Edit1")->text(), "-5");
    EXPECT_EQ(Find<QLineEdit>(&dialog, "Edit6")->text(), "8");
    EXPECT_EQ(Find<QListWidget>(&dialog, "ListBox1")->count(), 17);
    EXPECT_EQ(dialog.windowTitle(), "ｺﾋﾟｰ動作設定");
    EXPECT_EQ(dialog.size(), QSize(448, 382));
    EXPECT_EQ(Find<QPushButton>(&dialog, "BitBtn1")->text(), "ｺﾋﾟｰ開始");
    EXPECT_TRUE(Find<QPushButton>(&dialog, "BitBtn1")->isDefault());
}

TEST(CopySettingDialog, SearchListRoundTripKeepsAnEmptyLine) {
    Fixture f;
    f.settings.ImageCopy = false;
    const std::string saved = f.folder / "saved";
    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    auto* listBox2 = Find<QListWidget>(&dialog, "ListBox2");
    {
        ModalScript script;
        script.Then<QFileDialog>([&](QFileDialog* d) {
            EXPECT_EQ(d->nameFilters(), QStringList({"検索ﾘｽﾄ(*.SLS)", "全てのﾌｧｲﾙ(*.*)"}));
            EXPECT_EQ(d->defaultSuffix(), "SLS");
            guitest::ChooseFile(
                d, QString::fromStdString(guitest::Fixture("search-list-with-empty-line.SLS")));
        });
        Find<QPushButton>(&dialog, "BitBtn4")->click();
        ASSERT_TRUE(script.Done());
    }
    EXPECT_EQ(Texts(listBox2), QStringList({"", "jpg", "PNG"}));
    {
        ModalScript script;
        script.Then<QFileDialog>([&](QFileDialog* d) {
            EXPECT_EQ(d->windowTitle(), "拡張子検索ﾘｽﾄの保存");
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(d->defaultSuffix(), "SLS");
            guitest::ChooseFile(d, QString::fromStdString(saved));
        });
        Find<QPushButton>(&dialog, "BitBtn5")->click();
        ASSERT_TRUE(script.Done());
    }
    EXPECT_EQ(ReadFile(saved + ".SLS"), std::string("\r\njpg\r\nPNG\r\n"));

    // Stored, the empty entry becomes an empty key 0: after the next start the list is empty.
    Find<QPushButton>(&dialog, "BitBtn3")->click();
    EXPECT_EQ(f.settings.SearchExtensions, std::vector<std::string>({"", "jpg", "PNG"}));
    CopySettings reloaded;
    copier::LoadCopySettings(reloaded, f.profile);
    EXPECT_TRUE(reloaded.SearchExtensions.empty());
}

TEST(CopySettingDialog, SearchListFileErrorsAreShownAndTheDialogStaysOpen) {
    Fixture f;
    f.settings.ImageCopy = false;
    f.settings.SearchExtensions = {"txt"};
    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    // /sys takes no new files, not even from root.
    ModalScript script;
    script.Then<QFileDialog>([](QFileDialog* d) { guitest::ChooseFile(d, "/sys/SearchList.SLS"); })
        .Then<QMessageBox>([](QMessageBox* box) {
            EXPECT_EQ(box->text(), "ﾌｧｲﾙ保存ｴﾗｰ");
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        });
    Find<QPushButton>(&dialog, "BitBtn5")->click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Texts(Find<QListWidget>(&dialog, "ListBox2")), QStringList({"txt"}));
}

TEST(CopySettingDialog, PlacedOverItsOwner) {
    QWidget owner;
    owner.setGeometry(100, 50, 630, 470);
    owner.show();
    Fixture f;
    TFormCopySettingDlg dialog(&owner, f.settings, f.profile);
    dialog.show();
    const QRect outer = owner.frameGeometry();
    const QRect own = dialog.frameGeometry();
    EXPECT_EQ(own.left(), outer.left() + (outer.width() - own.width()) / 2);
    EXPECT_EQ(own.top(), outer.top() + (outer.height() - own.height()) / 2);
    dialog.reject();
}

TEST(CopySettingDialog, EnterInAnExtensionFieldAddsItToItsListInsteadOfStartingTheJob) {
    const struct {
        bool imageCopy;
        const char* field;
        const char* list;
        Qt::Key key;
    } cases[] = {{true, "Edit4", "ListBox1", Qt::Key_Return},
                 {false, "Edit9", "ListBox2", Qt::Key_Return},
                 {false, "Edit9", "ListBox2", Qt::Key_Enter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Fixture f;
        f.settings.ImageCopy = c.imageCopy;
        f.settings.SearchExtensions = {"txt"};
        TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
        dialog.show();
        auto* field = Find<QLineEdit>(&dialog, c.field);
        auto* list = Find<QListWidget>(&dialog, c.list);
        const int before = list->count();
        field->setFocus();
        QTest::keyClicks(field, "bmp2");
        QTest::keyClick(field, c.key);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_EQ(list->count(), before + 1);
        EXPECT_TRUE(Texts(list).contains("bmp2"));
        EXPECT_FALSE(testsupport::Exists(f.ini)); // nothing stored
        // An empty field adds nothing and still does not start the job.
        QTest::keyClick(field, c.key);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(list->count(), before + 1);
        dialog.reject();
    }

    // Enter anywhere else still presses the start button, the dialog's default.
    Fixture f;
    TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
    dialog.show();
    auto* destFolderNumber = Find<QLineEdit>(&dialog, "Edit2");
    destFolderNumber->setFocus();
    QTest::keyClick(destFolderNumber, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), TFormCopySettingDlg::StartResult);
}

TEST(CopySettingDialog, FilesPerFolderBelowOneIsRefusedInTheDialog) {
    // Whatever reads as less than 1, with either button that stores: the job's own refusal text,
    // the focus on the field, the dialog still open and nothing stored.
    for (const char* button : {"BitBtn1", "BitBtn3"}) {
        for (const char* text : {"0", "", "-3", "abc"}) {
            SCOPED_TRACE(std::string(button) + " '" + text + "'");
            Fixture f(kStoredIni);
            const CopySettings before = f.settings;
            const std::string iniBefore = ReadFile(f.ini);
            TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
            dialog.show();
            auto* filesInFolder = Find<QLineEdit>(&dialog, "Edit3");
            filesInFolder->setText(QString::fromLatin1(text));
            Find<QLineEdit>(&dialog, "Edit2")->setFocus();
            ModalScript script;
            script.Then<QMessageBox>([](QMessageBox* box) {
                EXPECT_EQ(box->text(), "1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は1以上を指定してください。");
                EXPECT_EQ(box->windowTitle(), "Mirvane");
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
            });
            Find<QPushButton>(&dialog, button)->click();
            EXPECT_TRUE(script.Done());
            EXPECT_TRUE(script.Unexpected().isEmpty());
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), 0);
            EXPECT_EQ(dialog.focusWidget(), filesInFolder);
            EXPECT_TRUE(SameSettings(f.settings, before));
            EXPECT_EQ(ReadFile(f.ini), iniBefore);

            // Corrected, the same button stores and closes.
            filesInFolder->setText("1");
            Find<QPushButton>(&dialog, button)->click();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(f.settings.CopyFilesInFolder, 1);
            EXPECT_EQ(Read(f.ini, "CopyFilesInFolder"), "1");
        }
    }
}

namespace {

// Another job on the same INI moves the numbers on while the dialog is open: numbers the user
// left as shown are not written back over them (one name would go to two copies); a number the
// user typed is written.
TEST(CopySettingDialog, MovingNumbersAreWrittenOnlyWhenTheUserChangedThem) {
    Fixture f("[Parameters]\r\nDestFolderNumber=3\r\nRenameNumber=8\r\n");
    {
        TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
        dialog.show();
        shared::WriteProfileString(f.ini, "Parameters", "DestFolderNumber", "9");
        shared::WriteProfileString(f.ini, "Parameters", "RenameNumber", "20");
        Find<QPushButton>(&dialog, "BitBtn3")->click();
    }
    EXPECT_EQ(Read(f.ini, "DestFolderNumber"), "9");
    EXPECT_EQ(Read(f.ini, "RenameNumber"), "20");
    EXPECT_EQ(Read(f.ini, "CopyFilesInFolder"), "100"); // the rest is stored as always
    {
        TFormCopySettingDlg dialog(nullptr, f.settings, f.profile);
        dialog.show();
        Find<QLineEdit>(&dialog, "Edit5")->setText("50");
        Find<QPushButton>(&dialog, "BitBtn3")->click();
    }
    EXPECT_EQ(Read(f.ini, "DestFolderNumber"), "9");
    EXPECT_EQ(Read(f.ini, "RenameNumber"), "50");
    EXPECT_EQ(f.settings.RenameNumber, 50);
}

} // namespace
