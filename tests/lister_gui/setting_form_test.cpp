// The creation settings dialog driven through its real controls: layout, dependencies, hints in
// the status line, saving every key in order, and the three ways out.
#include "lister/core/list_settings.h"
#include "lister/gui/inline_caption_group_box.h"
#include "lister/gui/setting_form.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/window_look.h"
#include "shared/profile.h"
#include "tests/shared_gui/window_driving.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sstream>

using lister::gui::TSettingForm;

namespace {

// Each test starts with its own temporary folder, default settings, a profile aimed at the INI
// path and a visible owner window, and builds one or more TSettingForm dialogs on them. The
// dialogs are opened with show() rather than run modally, so a test can click and type between
// checks and then read result(), the settings record and the INI in turn.
class SettingFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile.SetFileName(ini);
        // The section stays selected for the whole test, so a later check needs only SetEntry
        // before Value(), as with "DisplayTime" and "MaxColumn" below.
        profile.SetSection("Parameters");
        // At 630x460 the owner is larger than the 393x271 dialog; the centring test at the end
        // shrinks it to get the opposite case.
        owner.setGeometry(308, 107, 630, 460);
        owner.show();
    }

    // Finds a control by object name at any depth, so the check boxes inside GroupBox1 are reached
    // from the dialog too. Naming a narrower T also checks the control's class. A wrong name is
    // reported here but does not end the test, because gtest's ASSERT macros need a function
    // returning void; a caller that must stop asserts on the result itself.
    template <typename T = QWidget> static T* Control(const QWidget& dialog, const char* name) {
        T* control = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // The INI's "key=value" lines in file order, line ends dropped.
    std::vector<std::string> IniLines() const {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::ReadFile(ini));
        for (std::string line; std::getline(in, line);) {
            // getline splits at the line feed only, so a CRLF file leaves a carriage return at the
            // end: "MaxPixel=0\r" would not equal the expected "MaxPixel=0".
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Section headers and blank lines have no equals sign and drop out, which lets a test
            // compare the keys alone.
            if (line.find('=') != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    // Must stay declared before ini, whose initialiser uses it. Members are destroyed in reverse
    // order, so the folder also outlives the profile and the owner window.
    testsupport::TempFolder temp;
    std::string ini = temp / "ondrel.INI";
    // Tests set fields here before they construct a dialog. Start and settings-only write the
    // dialog's values back into this same record; cancel leaves it alone.
    lister::ListSettings settings;
    shared::TProfile profile;
    // Parent of every dialog in these tests. The dialogs are locals of the test bodies, so they
    // are destroyed and leave this parent before it goes; a dialog that outlived it would be
    // deleted by Qt although it stands on the stack.
    QWidget owner;
};

// Pins the layout to the pixel, along with fonts, captions, tab order and first focus. A control
// that is moved or added needs its row in these tables changed as well.
TEST_F(SettingFormTest, ControlsStandWhereTheFormPlacesThemInTabOrder) {
    TSettingForm dialog(settings, profile, &owner);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("作成条件設定"));
    EXPECT_EQ(dialog.size(), QSize(393, 271));
    EXPECT_EQ(dialog.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog.font().pixelSize(), 12);
    EXPECT_EQ(Control(dialog, "Edit1")->font().family(), QStringLiteral("ＭＳ ゴシック"));

    struct Place {
        const char* name;
        QRect rect; // within the dialog, or within GroupBox1 for its check boxes
        const char* caption;
    };
    const Place places[] = {
        {"Edit1", {88, 8, 121, 20}, nullptr},
        {"Edit3", {88, 32, 41, 20}, nullptr},
        {"Edit2", {164, 56, 41, 20}, nullptr},
        {"CheckBox1", {8, 80, 129, 17}, "縮小画像の作成(&S)"},
        {"CheckBox9", {8, 100, 165, 17}, "元画像のﾘｽﾄも同時作成(&A)"},
        {"Edit4", {108, 120, 45, 20}, nullptr},
        {"Edit5", {108, 144, 45, 20}, nullptr},
        {"CheckBox7", {8, 168, 165, 17}, "無条件に画像を生成する(&G)"},
        {"CheckBox6", {8, 188, 145, 17}, "連続作成を行う(&C)"},
        {"CheckBox5", {8, 208, 161, 17}, "小さい画像は拡大する(&Z)"},
        {"CheckBox12", {8, 228, 377, 17}, "PNG/WebP/HEIC/AVIF も画像として扱う(&P)"},
        {"GroupBox1", {212, 92, 173, 133}, "ﾘｽﾄ内表示"},
        {"BitBtn3", {312, 8, 75, 25}, "作成開始"},
        {"BitBtn1", {312, 36, 75, 25}, "設定のみ(&1)"},
        {"BitBtn2", {312, 64, 75, 25}, "ｷｬﾝｾﾙ"},
    };
    for (const Place& place : places) {
        QWidget* control = Control(dialog, place.name);
        // Stops the test at a missing control, since the next lines use the pointer.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), place.rect) << place.name;
        // The edits have no caption and skip this. A group box keeps its caption in the "title"
        // property, buttons and check boxes in "text". Both give the raw text, so the expected
        // captions include the ampersand of the Alt key.
        if (place.caption != nullptr) {
            const QString caption =
                control->property(qobject_cast<QGroupBox*>(control) ? "title" : "text").toString();
            EXPECT_EQ(caption, QString::fromUtf8(place.caption)) << place.name;
        }
    }
    const char* groupBoxes[] = {"CheckBox2", "CheckBox8",  "CheckBox3",
                                "CheckBox4", "CheckBox10", "CheckBox11"};
    for (int i = 0; i < 6; ++i) {
        QWidget* box = Control(dialog, groupBoxes[i]);
        EXPECT_EQ(box->parentWidget()->objectName(), QStringLiteral("GroupBox1"));
        // The position is relative to GroupBox1, the parent. The boxes form one column with a step
        // of 20 pixels: CheckBox2 at y 12, CheckBox8 at 32, down to CheckBox11 at 112.
        EXPECT_EQ(box->pos(), QPoint(8, 12 + 20 * i)) << groupBoxes[i];
    }
    // Each label's top is 4 pixels below that of the edit on its row: Label1 at 12 beside Edit1 at
    // 8, Label5 at 124 beside Edit4 at 120. The numbers of labels and edits therefore do not
    // always match.
    const std::pair<const char*, QPoint> labels[] = {{"Label1", {8, 12}},
                                                     {"Label3", {9, 36}},
                                                     {"Label2", {8, 60}},
                                                     {"Label5", {8, 124}},
                                                     {"Label4", {8, 148}}};
    for (const auto& [name, at] : labels)
        EXPECT_EQ(Control(dialog, name)->pos(), at) << name;
    auto* status = Control<shared::gui::TStatusBar>(dialog, "StatusBar1");
    // The status line fills the bottom of the dialog over its whole width: 252 + 19 is the
    // dialog's height of 271.
    EXPECT_EQ(status->geometry(), QRect(0, 252, 393, 19));
    EXPECT_EQ(status->PanelCount(), 0);

    // The tab order is the order of the rows.
    const QStringList expected = {"Edit1",      "Edit3",      "Edit2",     "CheckBox1", "CheckBox9",
                                  "Edit4",      "Edit5",      "CheckBox7", "CheckBox6", "CheckBox5",
                                  "CheckBox12", "CheckBox2",  "CheckBox8", "CheckBox3", "CheckBox4",
                                  "CheckBox10", "CheckBox11", "BitBtn3",   "BitBtn1",   "BitBtn2"};
    QStringList order;
    QWidget* start = Control(dialog, "Edit1");
    QWidget* at = start;
    // Qt's focus chain is a ring that also holds widgets such as labels, so only the names in the
    // expected list are recorded. The walk ends when it is back at Edit1; the limit of 40, twice
    // the 20 expected names, stops one that keeps meeting listed names without returning there.
    do {
        if (expected.contains(at->objectName()))
            order << at->objectName();
        at = at->nextInFocusChain();
    } while (at != start && order.size() < 40);
    EXPECT_EQ(order, expected);

    dialog.show();
    // The focus is checked only after the window is up, because Qt has no focus widget until a
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), Control(dialog, "Edit1"));
    // The sum of the two lengths is zero only if both tooltips are empty. Hints belong in the
    // status line, not in tooltips.
    EXPECT_FALSE(Control(dialog, "BitBtn3")->toolTip().size() +
                 Control(dialog, "CheckBox1")->toolTip().size());
}

// Checks the frame twice: by the rectangles the group box reports, then by the pixels it paints,
// so that the two cannot drift apart unnoticed.
TEST_F(SettingFormTest, TheListGroupsFrameLinePassesAboveItsFirstCheckBox) {
    TSettingForm dialog(settings, profile, &owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* group = Control<lister::gui::InlineCaptionGroupBox>(dialog, "GroupBox1");
    ASSERT_NE(group, nullptr);
    // Relative to the group box, like the pixel positions in its grabbed picture used below.
    const QRect first = Control(dialog, "CheckBox2")->geometry();
    const QRect frame = group->FrameRect();
    const QRect caption = group->CaptionRect();
    EXPECT_LT(frame.top(), first.top());
    // The caption sits on the line: the line runs through it.
    EXPECT_LT(caption.top(), frame.top());
    EXPECT_GT(caption.bottom(), frame.top());

    // What is drawn: between the check box's right end and the frame's right side no row of the
    // check box is crossed by a line, and the frame's top row is.
    const QImage drawn = group->grab().toImage();
    const QColor background = group->palette().color(group->backgroundRole());
    // Starts just past the check box, so that its own drawing is not taken for a line. The
    // assertion below makes sure that the four columns looked at, right to right + 3, also end
    // before the frame's right side.
    const int right = first.right() + 2;
    ASSERT_LT(right + 3, frame.right() - 2);
    // A row counts as crossed as soon as one of the four pixels differs from the group box's
    // background colour.
    auto lineAt = [&](int row) {
        for (int x = right; x <= right + 3; ++x)
            if (drawn.pixelColor(x, row) != background)
                return true;
        return false;
    };
    for (int row = first.top(); row <= first.bottom(); ++row)
        EXPECT_FALSE(lineAt(row)) << "row " << row;
    // Proves that the probe can see a line at all; without it the loop above would also pass on a
    // picture with no frame.
    EXPECT_TRUE(lineAt(frame.top()));
}

TEST_F(SettingFormTest, JapaneseFontNamesResolveToInstalledJapaneseFonts) {
    // Without a Japanese font behind the windows' font names the texts would show as boxes.
    const std::pair<const char*, const char*> names[] = {{"ＭＳ Ｐゴシック", "IPA"},
                                                         {"ＭＳ ゴシック", "IPA"},
                                                         {"ＭＳ 明朝", "IPA"},
                                                         {"ＭＳ Ｐ明朝", "IPA"}};
    // QFont::family() would only return the name asked for; QFontInfo tells which font Qt really
    // picked. Comparing just the start accepts any family whose name begins with "IPA", and the
    // test fails on a machine where none is found.
    for (const auto& [family, expected] : names) {
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(12);
        EXPECT_TRUE(QFontInfo(font).family().startsWith(QString::fromLatin1(expected)))
            << family << " -> " << QFontInfo(font).family().toStdString();
    }
}

// The dialog is never shown here, so the values and the enabled states must already be right when
// the constructor returns.
TEST_F(SettingFormTest, OpeningShowsTheSettingsAndAppliesTheDependencies) {
    settings.HTMLListName = "pics.html";
    settings.MaxPixel = 321;
    settings.MaxColumn = 7;
    settings.SubImageColmn = 3;
    settings.SubImageMaxSize = 800;
    settings.MakeSmallImage = false;
    settings.MakeSmallImageAndOrgImageList = true; // checked, but its edits stay disabled
    settings.DisplayDateTime = false;
    settings.DisplayTime = true;
    settings.ZoomImage = true;
    settings.MoreImageTypes = true;
    TSettingForm dialog(settings, profile, &owner);

    EXPECT_EQ(Control<QLineEdit>(dialog, "Edit1")->text(), QStringLiteral("pics.html"));
    EXPECT_EQ(Control<QLineEdit>(dialog, "Edit2")->text(), QStringLiteral("321"));
    EXPECT_EQ(Control<QLineEdit>(dialog, "Edit3")->text(), QStringLiteral("7"));
    EXPECT_EQ(Control<QLineEdit>(dialog, "Edit4")->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QLineEdit>(dialog, "Edit5")->text(), QStringLiteral("800"));
    EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox5")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox12")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox9")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox11")->isChecked());
    // CheckBox11 is disabled because DisplayDateTime is off, the others because MakeSmallImage is
    // off. The marks checked above show that disabling a box does not clear it.
    for (const char* name :
         {"CheckBox7", "CheckBox9", "Label4", "Label5", "Edit4", "Edit5", "CheckBox11"})
        EXPECT_FALSE(Control(dialog, name)->isEnabled()) << name;
    // CheckBox1 and CheckBox10 control the others and must stay usable while off, or their
    // dependants could not be opened again.
    for (const char* name : {"CheckBox1", "CheckBox10", "CheckBox12", "Edit1", "Edit2", "Edit3"})
        EXPECT_TRUE(Control(dialog, name)->isEnabled()) << name;
}

// Follows two chains: CheckBox1 opens CheckBox7 and CheckBox9, and the edits and labels 4 and 5
// need both CheckBox1 and CheckBox9; CheckBox10 opens CheckBox11. The clicks build on each other,
// so their order matters.
TEST_F(SettingFormTest, CheckBoxClicksEnableAndDisableTheirDependants) {
    settings.MakeSmallImage = false;
    settings.MakeSmallImageAndOrgImageList = true;
    settings.DisplayDateTime = true;
    settings.DisplayTime = true;
    TSettingForm dialog(settings, profile, &owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto enabled = [&](const char* name) { return Control(dialog, name)->isEnabled(); };

    // Reduced images on with the second list already chosen: everything opens at once.
    QTest::mouseClick(Control(dialog, "CheckBox1"), Qt::LeftButton);
    for (const char* name : {"CheckBox7", "CheckBox9", "Label4", "Label5", "Edit4", "Edit5"})
        EXPECT_TRUE(enabled(name)) << name;
    // The second list off: its two edits and labels close again, the two boxes stay open.
    QTest::mouseClick(Control(dialog, "CheckBox9"), Qt::LeftButton);
    for (const char* name : {"Label4", "Label5", "Edit4", "Edit5"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(enabled("CheckBox7"));
    EXPECT_TRUE(enabled("CheckBox9"));
    // Back on, then reduced images off: the second list's box keeps its mark but is disabled,
    // and so are its edits.
    QTest::mouseClick(Control(dialog, "CheckBox9"), Qt::LeftButton);
    QTest::mouseClick(Control(dialog, "CheckBox1"), Qt::LeftButton);
    for (const char* name : {"CheckBox7", "CheckBox9", "Label4", "Label5", "Edit4", "Edit5"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox9")->isChecked());

    // The file date off: the time box is disabled but keeps its mark, and is saved as it is.
    EXPECT_TRUE(enabled("CheckBox11"));
    QTest::mouseClick(Control(dialog, "CheckBox10"), Qt::LeftButton);
    EXPECT_FALSE(enabled("CheckBox11"));
    EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox11")->isChecked());
    QTest::mouseClick(Control(dialog, "BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), TSettingForm::SettingsOnly);
    EXPECT_FALSE(settings.DisplayDateTime);
    EXPECT_TRUE(settings.DisplayTime);
    EXPECT_TRUE(settings.MakeSmallImageAndOrgImageList); // disabled boxes are saved too
    // Reads the value back through the profile too, so the saved entry is checked as well as the
    // record in memory.
    profile.SetEntry("DisplayTime");
    EXPECT_EQ(profile.Value(), 1);
}

// Starts from an INI that holds a foreign key, to show that saving keeps it in place and adds the
// dialog's keys after it.
TEST_F(SettingFormTest, SettingsOnlyWritesEveryKeyInOrderReadingNumbersLeniently) {
    testsupport::WriteFile(ini, "[Parameters]\r\nRunDir=/somewhere\r\n");
    TSettingForm dialog(settings, profile, &owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // CheckBox1 is still off at this point, so Edit4 and Edit5 are disabled; setText changes them
    // all the same, and their values are saved.
    Control<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("一覧.html"));
    Control<QLineEdit>(dialog, "Edit2")->setText(QString());              // empty: 0
    Control<QLineEdit>(dialog, "Edit3")->setText(QStringLiteral("12px")); // digits up to "p"
    // The leading blank is skipped and the sign is read, giving -5. Negative numbers are stored as
    // they are, with no lower limit applied.
    Control<QLineEdit>(dialog, "Edit4")->setText(QStringLiteral(" -5"));
    // 4294967297 is 2^32 + 1, so 1 is what remains in 32 bits.
    Control<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("4294967297")); // wraps to 1
    // Each click flips a default. CheckBox1, CheckBox8 and CheckBox12 turn on MakeSmallImage,
    // ImageInfo and MoreImageTypes; the boxes not clicked are saved with their defaults, such as
    // MakeSmallImageAndOrgImageList=1.
    QTest::mouseClick(Control(dialog, "CheckBox1"), Qt::LeftButton);
    QTest::mouseClick(Control(dialog, "CheckBox8"), Qt::LeftButton);
    QTest::mouseClick(Control(dialog, "CheckBox3"), Qt::LeftButton); // on by default: now off
    QTest::mouseClick(Control(dialog, "CheckBox12"), Qt::LeftButton);
    QTest::mouseClick(Control(dialog, "BitBtn1"), Qt::LeftButton);

    EXPECT_EQ(dialog.result(), TSettingForm::SettingsOnly);
    EXPECT_FALSE(dialog.isVisible());
    // All 17 keys of the dialog are written, changed or not, in an order of their own that differs
    // from the tab order. A new setting needs its line here at the place where it is saved.
    const std::vector<std::string> expected = {
        "RunDir=/somewhere",
        "HTMLListName=一覧.html",
        "MaxPixel=0",
        "MaxColumn=12",
        "MakeSmallImage=1",
        "NextPrevIndex=0",
        "DisplayImageSize=0",
        "DisplayFileSize=0",
        "ZoomImage=0",
        "ContinueMaked=0",
        "ImageSurelyCreate=0",
        "ImageInfo=1",
        "MakeSmallImageAndOrgImageList=1",
        "SubImageColmn=-5",
        "SubImageMaxSize=1",
        "DisplayDateTime=0",
        "DisplayTime=0",
        "MoreImageTypes=1",
    };
    // Comparing the whole lists catches a missing, doubled or misplaced key as well as a wrong
    // value.
    EXPECT_EQ(IniLines(), expected);
    // The window's record takes the same values.
    EXPECT_EQ(settings.HTMLListName, "一覧.html");
    EXPECT_EQ(settings.MaxPixel, 0);
    EXPECT_EQ(settings.MaxColumn, 12);
    EXPECT_EQ(settings.SubImageColmn, -5);
    EXPECT_EQ(settings.SubImageMaxSize, 1);
    EXPECT_TRUE(settings.MakeSmallImage);
    EXPECT_TRUE(settings.ImageInfo);
    EXPECT_FALSE(settings.DisplayImageSize);
    EXPECT_TRUE(settings.MoreImageTypes);
}

TEST_F(SettingFormTest, CancelAfterChangesLeavesTheIniAndTheSettingsAsTheyWere) {
    const std::string before =
        "; kept as it is\r\n[Parameters]\r\nMaxColumn = 6\r\nHTMLListName=a.html\r\n";
    // The comment line and the blanks around the equals sign are there to be lost: a cancel that
    // rewrote the file in the usual "key=value" form would show up in the byte comparison below.
    testsupport::WriteFile(ini, before);
    settings.HTMLListName = "a.html";
    // A copy taken before the dialog exists, as the dialog works on the settings record itself.
    const lister::ListSettings original = settings;
    TSettingForm dialog(settings, profile, &owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Control<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("b.html"));
    Control<QLineEdit>(dialog, "Edit3")->setText(QStringLiteral("3"));
    QTest::mouseClick(Control(dialog, "CheckBox6"), Qt::LeftButton);
    QTest::mouseClick(Control(dialog, "CheckBox12"), Qt::LeftButton);
    QTest::mouseClick(Control(dialog, "BitBtn2"), Qt::LeftButton);

    EXPECT_EQ(dialog.result(), TSettingForm::Cancelled);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(testsupport::ReadFile(ini), before);
    // These four fields are the ones changed above, through Edit1, Edit3, CheckBox6 and
    // CheckBox12.
    EXPECT_EQ(settings.HTMLListName, original.HTMLListName);
    EXPECT_EQ(settings.MaxColumn, original.MaxColumn);
    EXPECT_EQ(settings.ContinueMaked, original.ContinueMaked);
    EXPECT_EQ(settings.MoreImageTypes, original.MoreImageTypes);
}

// The three dialogs run one after another on the same settings and INI, each destroyed at the end
// of its block, so the later ones open with the MaxColumn of 9 that the first one saved.
TEST_F(SettingFormTest, EnterInAnEditStartsAndEscCancels) {
    {
        TSettingForm dialog(settings, profile, &owner);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = Control<QLineEdit>(dialog, "Edit3");
        edit->setFocus();
        edit->setText(QStringLiteral("9"));
        // The key goes to the edit, not to a button, so this also shows that Enter is passed on
        // from the edit to the dialog.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), TSettingForm::Start);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(settings.MaxColumn, 9);
        profile.SetEntry("MaxColumn");
        EXPECT_EQ(profile.Value(), 9);
    }
    // Taken after the first dialog has saved. Both cancels below are measured against this state,
    // not against an empty file.
    const std::string saved = testsupport::ReadFile(ini);
    {
        TSettingForm dialog(settings, profile, &owner);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = Control<QLineEdit>(dialog, "Edit2");
        edit->setText(QStringLiteral("77"));
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), TSettingForm::Cancelled);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(testsupport::ReadFile(ini), saved);
        // 200 is the default, which the first dialog saved unchanged; the 77 typed here must not
        // reach the record.
        EXPECT_EQ(settings.MaxPixel, 200);
    }
    {
        // The window's close box is a cancel too.
        TSettingForm dialog(settings, profile, &owner);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        Control<QLineEdit>(dialog, "Edit2")->setText(QStringLiteral("55"));
        dialog.close();
        EXPECT_EQ(dialog.result(), TSettingForm::Cancelled);
        EXPECT_EQ(testsupport::ReadFile(ini), saved);
    }
}

TEST_F(SettingFormTest, MouseMovesShowTheHintOfTheCheckBoxUnderTheMouse) {
    // Qt gives a disabled widget no mouse moves, so its hint could not be tested. CheckBox11 needs
    // DisplayDateTime for the same reason.
    settings.MakeSmallImage = true; // every check box enabled
    settings.DisplayDateTime = true;
    TSettingForm dialog(settings, profile, &owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* status = Control<shared::gui::TStatusBar>(dialog, "StatusBar1");
    // Moves the mouse onto the named control, or onto bare dialog for nullptr, and returns the
    // status text that results. The point (250, 40) is free: it lies between Edit1, which ends at
    // x 208, and the buttons, which begin at 312, and above GroupBox1 at y 92. GroupBox1 is 173
    // wide, so its centre would fall among its check boxes; x 169 keeps clear of them.
    auto moveOnto = [&](const char* name) {
        QWidget* control = name == nullptr ? static_cast<QWidget*>(&dialog) : Control(dialog, name);
        QPoint at = name == nullptr ? QPoint(250, 40) : control->rect().center();
        if (control->objectName() == QStringLiteral("GroupBox1"))
            at = QPoint(169, 66); // right of its check boxes
        // Through the window, which finds the control under the mouse as the desktop would.
        QTest::mouseMove(dialog.windowHandle(), control->mapTo(&dialog, at));
        // Lets the move be delivered before the status text is read.
        QApplication::processEvents();
        return status->SimpleText().toStdString();
    };

    const std::pair<const char*, const char*> hints[] = {
        {"CheckBox1", "一つ下のﾌｫﾙﾀﾞに画像とﾘｽﾄが作成されます。"},
        {"CheckBox2", "5桁の数値のﾌｫﾙﾀを指定した場合のみ有効です。"},
        {"CheckBox3", "画像ｻｲｽﾞをﾋﾟｸｾﾙ単位で表示します。"},
        {"CheckBox4", "ﾌｧｲﾙｻｲｽﾞをﾊﾞｲﾄ単位で表示します。"},
        {"CheckBox5", "指定ｻｲｽﾞより小さい画像は拡大してﾘｽﾄ作成します。"},
        {"CheckBox6", "5桁の数値ﾌｫﾙﾀﾞをまたがって連続に作成します。"},
        {"CheckBox7", "作成済み画像ﾌｧｲﾙが存在しても作成します。"},
        {"CheckBox8", "画像ﾌｧｲﾙのﾀｲﾌﾟを表示します。"},
        {"CheckBox9", "大きい画像ﾘｽﾄも同時に作成する時に使用します。"},
        {"CheckBox12", "元画像のﾘｽﾄのHEIC画像はSafariでのみ表示されます。"},
    };
    for (const auto& [name, hint] : hints)
        EXPECT_EQ(moveOnto(name), hint) << name;

    // The background and these controls empty the line.
    for (const char* name : {"Label4", "Label5", "GroupBox1", "CheckBox10", "CheckBox11", "Edit4",
                             "Edit5", "BitBtn2"}) {
        // Puts a known hint in the line first. Otherwise a control that does nothing would pass,
        // because the one before it had already emptied the line.
        moveOnto("CheckBox6");
        EXPECT_EQ(moveOnto(name), "") << name;
    }
    moveOnto("CheckBox6");
    EXPECT_EQ(moveOnto(nullptr), "");

    // The others leave the hint in place.
    const std::string hint6 = hints[5].second;
    // hint6 is the sixth row of the table above, CheckBox6's, so it depends on the order of those
    // rows.
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Label1", "Label2", "Label3", "BitBtn1",
                             "BitBtn3", "StatusBar1"}) {
        // Sets the hint afresh for each control, so that one which wrongly clears the line does
        // not make the following ones fail too.
        moveOnto("CheckBox6");
        EXPECT_EQ(moveOnto(name), hint6) << name;
    }
}

TEST_F(SettingFormTest, DialogCentresOverTheMainWindowEvenWhenLarger) {
    // Larger than its owner: the differences are negative and their halves drop toward zero.
    owner.setGeometry(500, 400, 101, 81);
    QApplication::processEvents();
    // Never shown: the constructor alone must place the dialog.
    TSettingForm dialog(settings, profile, &owner);
    const QRect ownerFrame = owner.frameGeometry();
    // The dialog has no frame to measure before it is shown, so the owner's title bar and borders
    // stand in for its own.
    const QSize frameExtra = ownerFrame.size() - owner.geometry().size();
    const QSize outer = QSize(393, 271) + frameExtra;
    // The frame is part of both widths and cancels out: (101 - 393) / 2 is -146, so the dialog
    // starts 146 pixels left of its owner. Likewise (81 - 271) / 2 puts it 95 pixels higher. With
    // the owner at 500, 400 it stays clear of the screen's left and top edges.
    const int left = ownerFrame.left() + (ownerFrame.width() - outer.width()) / 2;
    const int top = ownerFrame.top() + (ownerFrame.height() - outer.height()) / 2;
    EXPECT_EQ(dialog.pos(), QPoint(left, top));
    EXPECT_LT(left, ownerFrame.left());
    EXPECT_LT(top, ownerFrame.top());
    // An odd negative difference shows the rounding: -3 / 2 is -1 (toward zero), not -2.
    EXPECT_EQ(shared::gui::CentredOver(QRect(0, 0, 100, 100), QSize(103, 97)), QPoint(-1, 1));
}

} // namespace
