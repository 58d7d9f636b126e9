// The main window: start-up from the INI, keeping its place, the menus and toolbar, list display,
// help and the About box.
#include "lister/gui/about_form.h"
#include "lister/gui/picture_view.h"
#include "lister/gui/setting_form.h"
#include "main_form_fixture.h"
#include "shared/gui/folder_list.h"
#include "shared/gui/screen_fit.h"
#include "shared/gui/status_bar.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/test_images.h"
#include "tests/shared_gui/window_driving.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <filesystem>

using guitest::ModalScript;
using guitest::ReadMessage;
using guitest::SeenMessage;
using shared::gui::TDirectoryListBox;

// The fixture header only declares this and Activate, so a program that calls Open has to link
// these definitions.
bool MainFormFixture::WaitExposed() {
    return QTest::qWaitForWindowExposed(form.get());
}

bool MainFormFixture::Activate() {
    return guitest::Activate(form.get());
}

namespace {

using MainFormTest = MainFormFixture;

// Measures the folder pane to the left of the splitter. The pane is looked up without a check, so
// the form must contain it.
int PaneWidth(lister::gui::TMainForm& form) {
    return form.findChild<QWidget*>(QStringLiteral("PDirectoryBase"))->width();
}

TEST_F(MainFormTest, FirstStartWithoutIniOpensAtTheDesignPlace) {
    auto& window = Open();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ondrel"));
    // The design place, moved onto the screen where that is smaller than the place needs (the
    // test screen is 800 pixels wide).
    const QRect design(308, 107, 630, 460);
    // The right edge of the design place is 308 + 630 = 938, beyond an 800 pixel wide screen, so
    // the expected place is computed for the screens present instead of being written out.
    EXPECT_EQ(window.frameGeometry(),
              shared::gui::FitOuterRect(design, shared::gui::ScreenAreas()));
    // Checked apart from the place: the window may be moved to fit, but its size must stay the
    // design's 630 by 460.
    EXPECT_EQ(window.frameGeometry().size(), design.size());
    EXPECT_EQ(PaneWidth(window), 140);
    EXPECT_EQ(Child<TDirectoryListBox>("DirectoryListBox1")->Directory(), start);
    EXPECT_EQ(window.CurrentFolder(), start);
    // A first start writes a new setup's INI and reads it; nothing else is written.
    EXPECT_EQ(testsupport::ReadFile(ini), "[Parameters]\r\nMoreImageTypes=1\r\n");
    EXPECT_TRUE(window.Settings().MoreImageTypes);
    // The new INI holds nothing but MoreImageTypes, so this name and the 6 columns are the values
    // used when a key is absent.
    EXPECT_EQ(window.Settings().HTMLListName, "index.html");
    EXPECT_EQ(window.Settings().MaxColumn, 6);
}

TEST_F(MainFormTest, StartUpTakesPlacePaneSettingsAndRunDirFromTheIni) {
    const std::string runDir = temp / "pics/00003";
    testsupport::MakeFolders(runDir);
    // The values differ from those of a first start (pane 140, 6 columns, index.html), so a key
    // that is not read makes its check fail. The run folder has to exist, because a RunDir that is
    // gone is emptied at start-up.
    testsupport::WriteFile(ini, "[Parameters]\nWindowLeft=40\nWindowTop=30\nWindowHeight=500\n"
                                "WindowWidth=700\nSplitterPosition=210\nRunDir=" +
                                    runDir +
                                    "\nMaxColumn=4\nHTMLListName=list.htm\nMakeSmallImage=1\n");
    auto& window = Open();
    // The INI keeps the outer rectangle, frame included. 40 + 700 = 740 lies within the 800 pixel
    // wide test screen, so the place is taken over unchanged.
    EXPECT_EQ(window.frameGeometry(), QRect(40, 30, 700, 500));
    EXPECT_EQ(PaneWidth(window), 210);
    EXPECT_EQ(window.CurrentFolder(), runDir);
    EXPECT_EQ(window.Settings().MaxColumn, 4);
    EXPECT_EQ(window.Settings().HTMLListName, "list.htm");
    EXPECT_TRUE(window.Settings().MakeSmallImage);
}

TEST_F(MainFormTest, RunDirThatIsGoneIsEmptiedAndTheListStaysAtTheStartFolder) {
    testsupport::WriteFile(ini, "[Parameters]\r\nRunDir=" + (temp / "gone/00001") +
                                    "\r\nMaxColumn=3\r\n");
    auto& window = Open();
    EXPECT_EQ(window.CurrentFolder(), start);
    // Just the value is emptied: the key stays in its place and the following line is kept byte
    // for byte.
    EXPECT_EQ(testsupport::ReadFile(ini), "[Parameters]\r\nRunDir=\r\nMaxColumn=3\r\n");
}

TEST_F(MainFormTest, ClosingInNormalStateKeepsPlaceAndPaneWidthForTheNextStart) {
    {
        auto& window = Open();
        window.move(120, 90);
        // The client size grows by 50 and 20, and the outer size with it: 630 + 50 = 680 and 460 +
        // 20 = 480, the numbers expected in the INI below.
        window.resize(window.width() + 50, window.height() + 20);
        window.findChild<QSplitter*>(QStringLiteral("Splitter1"))->setSizes({175, 400});
        // Lets the pending move, resize and splitter layout take effect before the pane is
        // measured and the window closed.
        QApplication::processEvents();
        ASSERT_EQ(PaneWidth(window), 175);
        window.close();
        EXPECT_FALSE(window.isVisible());
    }
    std::string text = testsupport::ReadFile(ini);
    // The first start's new setup, then the place written at close.
    EXPECT_EQ(text, "[Parameters]\r\nMoreImageTypes=1\r\nWindowLeft=120\r\nWindowTop=90\r\n"
                    "WindowHeight=480\r\nWindowWidth=680\r\nSplitterPosition=175\r\n")
        << text;

    // Open builds the second window before the assignment destroys the first, so the place must
    // already have been written by close() and not by the destructor. The block above keeps the
    // first window's reference from being used after this.
    auto& again = Open();
    EXPECT_EQ(again.frameGeometry(), QRect(120, 90, 680, 480));
    EXPECT_EQ(PaneWidth(again), 175);
}

TEST_F(MainFormTest, ClosingMaximisedWritesNothing) {
    // Plain line feeds and no MoreImageTypes key: any rewriting of the file, even one that only
    // changed its line ends or added a default, would show in the comparison below.
    const std::string before =
        "[Parameters]\nWindowLeft=11\nWindowTop=12\nWindowHeight=413\nWindowWidth=614\n";
    testsupport::WriteFile(ini, before);
    auto& window = Open();
    window.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(window.isMaximized());
    window.close();
    EXPECT_EQ(testsupport::ReadFile(ini), before);

    // Open destroys the first window here, so `window` must not be used any more. The old place
    // comes back because the maximised size was never stored.
    auto& again = Open();
    EXPECT_EQ(again.frameGeometry(), QRect(11, 12, 614, 413));
}

TEST_F(MainFormTest, MenusToolbarAndStatusBarAreThoseOfTheForm) {
    auto& window = Open();
    // QFont gives back the family that was asked for, not the font substituted for it, so this
    // holds even where the Japanese font is not installed.
    EXPECT_EQ(window.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(window.font().pixelSize(), 12);

    struct Item {
        const char* name;
        const char* caption; // nullptr: a separator
        QKeySequence shortcut;
    };
    const Item fileItems[] = {{"N1", "作成(&M)...", QKeySequence(QStringLiteral("Ctrl+M"))},
                              {"A1", "中止(&A)", QKeySequence(QStringLiteral("Ctrl+A"))},
                              {"N3", nullptr, {}},
                              {"B1", "ﾘｽﾄ表示(&H)", QKeySequence(QStringLiteral("Ctrl+V"))},
                              {"N2", nullptr, {}},
                              {"Exit1", "終了(&X)", {}}};
    const Item helpItems[] = {
        {"Help2", "ﾍﾙﾌﾟ(&H)...", {}}, {"N4", nullptr, {}}, {"About1", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", {}}};
    // Compares one menu with its table, entry by entry and in order. The table is taken as `const
    // auto&` so that it stays an array and std::size can count it. A failed ASSERT leaves only
    // this lambda, so the checks after the call still run.
    auto checkMenu = [&](const char* menuName, const char* title, const auto& items) {
        auto* menu = Child<QMenu>(menuName);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromUtf8(title));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(items)));
        for (std::size_t i = 0; i < std::size(items); ++i) {
            const Item& item = items[i];
            QAction* action = actions[static_cast<qsizetype>(i)];
            EXPECT_EQ(action->objectName(), QString::fromLatin1(item.name));
            EXPECT_EQ(action->isSeparator(), item.caption == nullptr) << item.name;
            if (item.caption != nullptr) {
                EXPECT_EQ(action->text(), QString::fromUtf8(item.caption)) << item.name;
            }
            // Entries without a shortcut have an empty key sequence in the table, so a shortcut
            // added to one of them fails here too.
            EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
        }
    };
    checkMenu("File1", "ﾌｧｲﾙ(&F)", fileItems);
    checkMenu("Help1", "ﾍﾙﾌﾟ(&H)", helpItems);
    const QList<QAction*> bar = window.menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->menu(), Child<QMenu>("File1"));
    EXPECT_EQ(bar[1]->menu(), Child<QMenu>("Help1"));

    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
        QRect place;
    };
    // The places are relative to the tool strip. Buttons of 22 pixels at y 4 leave 4 below in the
    // strip's height of 30; the gaps between them are 4, 6 and 4, for example 68 + 70 = 138 and
    // then 144.
    const Button buttons[] = {{"SpeedButton2", "作成...", "[Ctrl]+[M]でも作成", {4, 4, 60, 22}},
                              {"SpeedButton3", "ﾘｽﾄ表示", "[Ctrl]+[V]でも表示", {68, 4, 70, 22}},
                              {"SpeedButton4", "中止", "[Ctrl]+[A]でも中止", {144, 4, 60, 22}},
                              {"SpeedButton1", "終了", "[Alt]+[F4]でも終了", {208, 4, 60, 22}}};
    for (const Button& expected : buttons) {
        auto* button = Child<QToolButton>(expected.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(expected.caption));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(expected.hint));
        EXPECT_EQ(button->geometry(), expected.place) << expected.name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("PActionTopBase"));
    }
    // No job runs in this test, so there is nothing to abort.
    EXPECT_FALSE(Child("SpeedButton4")->isEnabled());
    EXPECT_EQ(Child("PActionTopBase")->height(), 30);

    auto* status = Child<shared::gui::TStatusBar>("StatusBar1");
    EXPECT_EQ(status->height(), 19);
    ASSERT_EQ(status->PanelCount(), 5);
    const int widths[] = {180, 50, 50, 70, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(status->PanelWidth(i), widths[i]);
    // QRect::bottom() is top + height - 1, so a bar that ends on the central widget's last pixel
    // row gives height - 1.
    EXPECT_EQ(status->geometry().bottom(), window.centralWidget()->height() - 1);

    EXPECT_EQ(Child("Panel1")->height(), 25);
    EXPECT_EQ(Child("CGauge1")->height(), 20);
    EXPECT_EQ(Child("DriveComboBox1")->geometry().topLeft(), QPoint(2, 4));
    // 2 + 136 leaves a margin of 2 in the pane's starting width of 140, the same as on the left.
    EXPECT_EQ(Child("DriveComboBox1")->width(), 136);
    EXPECT_EQ(Child("DirectoryListBox1")->geometry().topLeft(), QPoint(2, 27));
    EXPECT_EQ(Child("DirectoryListBox1")->width(), 136);
}

TEST_F(MainFormTest, PreviewShowsTheJobsPictureWithRowsOfAnyWidth) {
    auto& window = Open();
    // 13 pixels make rows of 39 bytes: no row starts on a 4-byte boundary after the first.
    image::RgbImage picture;
    picture.width = 13;
    picture.height = 3;
    // Each pixel gets its own colour, and the largest values still fit a byte: 12 * 19 = 228, 2 *
    // 100 = 200 and 255 - 0 = 255. A wrong row length or swapped channels would therefore show up
    // as wrong colours at known places.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x)
            picture.pixels.insert(picture.pixels.end(),
                                  {uint8_t(x * 19), uint8_t(y * 100), uint8_t(255 - x)});
    window.PreviewChanged(picture);
    const QImage shown = Child<lister::gui::TImage>("Image1")->Picture();
    ASSERT_EQ(shown.size(), QSize(13, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(shown.pixelColor(x, y), QColor(x * 19, y * 100, 255 - x)) << x << "," << y;
    // An empty picture clears the preview instead of leaving the last one standing.
    window.PreviewChanged(image::RgbImage{});
    EXPECT_TRUE(Child<lister::gui::TImage>("Image1")->Picture().isNull());
}

TEST_F(MainFormTest, TheImageBeingListedFillsTheStatusBarAndTheStripInLowerCase) {
    auto& window = Open();
    // The name keeps its case in the status bar and is lowered only in the strip. The last number
    // is shown grouped by thousands, 1234567 as 1,234,567, while width and height are short enough
    // to need no separator.
    window.ImageListed({"Holiday Pic.JPG", 1600, 1200, 1234567});
    auto* status = Child<shared::gui::TStatusBar>("StatusBar1");
    EXPECT_EQ(status->PanelText(0), QStringLiteral("Holiday Pic.JPG"));
    EXPECT_EQ(status->PanelText(1), QStringLiteral("1600"));
    EXPECT_EQ(status->PanelText(2), QStringLiteral("1200"));
    EXPECT_EQ(status->PanelText(3), QStringLiteral("1,234,567"));
    EXPECT_EQ(status->PanelText(4), QString());
    EXPECT_EQ(Child<QLabel>("Panel1")->text(), QStringLiteral("holiday pic.jpg"));
}

TEST_F(MainFormTest, NoticesShowTheirTextsInAMessageBox) {
    auto& window = Open();
    using lister::ListNoticeKind;
    // The two TooFewLevels texts leave the folder out, and the MaxPixelUnusable text names the
    // number 70000 in its place; the other texts carry the path on a line of its own.
    const struct {
        lister::ListNotice notice;
        QString text;
    } cases[] = {
        {{ListNoticeKind::TooFewLevels, "00003"}, QStringLiteral("ﾊﾟｽの階層が少な過ぎます.")},
        {{ListNoticeKind::TooFewLevelsWithReducedImages, "/00003"},
         QStringLiteral("ﾊﾟｽの階層が少な過ぎます.\n2階層以上深く設定して下さい.")},
        {{ListNoticeKind::ContinuousRunEnded, "/pics/00005"},
         QStringLiteral("5桁数値ﾊﾟｽが見つかりませんでした.\n/pics/00005\n連続作成を終了します.")},
        {{ListNoticeKind::ReducedImageNotSaved, "/pics/a.jpg"},
         QStringLiteral("保存に失敗しました.\n/pics/a.jpg")},
        {{ListNoticeKind::ReducedImagesOverSources, "/"},
         QStringLiteral("縮小画像が元の画像に上書きされるため作成できません.\n/\n"
                        "1階層以上深いﾌｫﾙﾀﾞを指定して下さい.")},
        {{ListNoticeKind::MaxPixelUnusable, "/pics/a", lister::NotWrittenReason::WriteFailed,
          70000},
         QStringLiteral("表示/縮小画像最大ﾋﾟｸｾﾙ数 70000 では縮小画像を作成できません.\n"
                        "1 から 65500 までの値を指定して下さい.")},
        {{ListNoticeKind::ContinuousRunMetListedFolder, "/pics/00003"},
         QStringLiteral("5桁数値ﾊﾟｽは作成済みのﾌｫﾙﾀﾞです.\n/pics/00003\n連続作成を終了します.")},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a box answered for an earlier notice cannot count for this one.
        SeenMessage seen;
        ModalScript script;
        script.Then<QMessageBox>(ReadMessage(seen));
        // The script has to be in place before this call. Its result is read straight afterwards
        // without waiting, so Noticed must not return before the box has been answered.
        window.Noticed(c.notice);
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(seen.shown) << c.text.toStdString();
        EXPECT_EQ(seen.text, c.text);
    }
}

TEST_F(MainFormTest, AbortItemShowsDisabledWhenTheFileMenuOpensWhileIdle) {
    auto& window = Open();
    auto* file = Child<QMenu>("File1");
    // popup() returns at once, unlike exec(), so the item can be checked while the menu is open.
    file->popup(window.mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(Child<QAction>("A1")->isEnabled());
    file->hide();
}

TEST_F(MainFormTest, ListDisplayOpensThePageOrSaysWhyNot) {
    auto& window = Open();
    // No page yet: the file name, not the folder, is named.
    SeenMessage missing;
    {
        ModalScript script;
        script.Then<QMessageBox>(ReadMessage(missing));
        QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_TRUE(missing.shown);
    EXPECT_EQ(missing.text,
              QStringLiteral("指定されたファイルが見つかりませんでした。\nindex.html"));
    // A missing page is reported without asking the desktop to open anything.
    EXPECT_TRUE(opened.empty());

    // A page that no program takes.
    testsupport::WriteFile(start + "/index.html", "<html></html>");
    // The fixture's open action now answers false at once, as for a file that no program is
    // associated with.
    openResult = false;
    // The message box before this took the activation, so the window is made the active one again
    // before it is driven further.
    ASSERT_TRUE(Activate());
    SeenMessage unassociated;
    {
        ModalScript script;
        script.Then<QMessageBox>(ReadMessage(unassociated));
        QTest::mouseClick(Child("SpeedButton3"), Qt::LeftButton);
    }
    EXPECT_TRUE(unassociated.shown);
    EXPECT_EQ(unassociated.text, QStringLiteral("index.html は関連付けられていません."));
    // The fixture records a request even when its answer is false, so the refused page counts as
    // the first and the later ones as the second and third.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(start + "/index.html")));

    // Opened: nothing to say.
    openResult = true;
    SeenMessage none;
    {
        ModalScript script;
        script.Then<QMessageBox>(ReadMessage(none));
        Child<QAction>("B1")->trigger();
        // Leaves time for a message box to appear, so that its absence below means something.
        QTest::qWait(30);
    }
    EXPECT_FALSE(none.shown);
    EXPECT_EQ(opened.size(), 2u);

    // With reduced images the page lies in the folder above.
    window.Settings().MakeSmallImage = true;
    window.Settings().HTMLListName = "list.html";
    // temp is the parent of the start folder, and no list.html lies in the start folder itself, so
    // the page is found only by looking one folder up.
    testsupport::WriteFile(temp / "list.html", "<html></html>");
    Child<QAction>("B1")->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(QString::fromStdString(temp / "list.html")));
}

TEST_F(MainFormTest, TheDesktopsLaterAnswerDecidesTheNotAssociatedMessage) {
    Open();
    testsupport::WriteFile(start + "/index.html", "<html></html>");
    // Both files have to exist, or the commands would stop before asking the desktop and no answer
    // would be pending.
    testsupport::WriteFile(program + "/ondrel.TXT", "help");
    // From here the fixture stores the callback in pendingAnswer instead of calling it, which lets
    // the test choose the moment of the answer.
    answerLater = true;
    const struct {
        const char* item;
        bool opened;
        const char* message; // nullptr: none
    } cases[] = {
        {"B1", false, "index.html は関連付けられていません."},
        {"B1", true, nullptr},
        {"Help2", false, "ondrel.TXT は関連付けられていません."},
        {"Help2", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.opened ? " opened" : " not opened"));
        // Cleared so that the check below proves a request made in this round and not one left
        // from the round before.
        pendingAnswer = nullptr;
        SeenMessage seen;
        ModalScript script;
        // Also set up in the rounds that expect no message: a box that came by mistake would be
        // recorded in `seen` and fail the comparison, not block the test.
        script.Then<QMessageBox>(ReadMessage(seen));
        Child<QAction>(c.item)->trigger();
        // Nothing is said until the desktop has answered.
        QTest::qWait(20);
        EXPECT_FALSE(seen.shown);
        ASSERT_TRUE(pendingAnswer);
        pendingAnswer(c.opened);
        QTest::qWait(20);
        EXPECT_EQ(seen.shown, c.message != nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(seen.text, QString::fromUtf8(c.message));
        }
    }

    // An answer that comes after the window has gone is dropped.
    Child<QAction>("B1")->trigger();
    ASSERT_TRUE(pendingAnswer);
    form.reset();
    ModalScript none;
    // While the window lives, false is the answer that brings up the message. Silence here shows
    // that the callback copes with the window being gone.
    pendingAnswer(false);
    QTest::qWait(20);
    EXPECT_EQ(none.Answered(), 0u);
    EXPECT_TRUE(none.Unexpected().isEmpty());
}

TEST_F(MainFormTest, FoldersMadeMeanwhileShowOnActivationAndOnF5) {
    auto& window = Open();
    auto* list = Child<TDirectoryListBox>("DirectoryListBox1");
    auto subFolders = [list] {
        // The rows below the current folder's are the folders inside it.
        QStringList names;
        // The rows run from the outer folders down to the current one, followed by the folders
        // inside it, so counting starts one below the current row.
        for (int row = list->currentRow() + 1; row < list->count(); ++row)
            names << list->item(row)->text();
        return names;
    };
    ASSERT_TRUE(subFolders().isEmpty());

    testsupport::MakeFolders(start + "/made-by-hand");
    // The signal is emitted by hand, as a test cannot rely on a real switch between programs.
    // Going inactive must leave the list as it was; only becoming active reads the folder again.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(subFolders().isEmpty());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(subFolders(), QStringList({"made-by-hand"}));

    testsupport::MakeFolders(start + "/another");
    ASSERT_TRUE(Activate());
    QTest::keyClick(&window, Qt::Key_F5);
    // "another" was made later but comes first: the rows are in order of name, not of creation.
    EXPECT_EQ(subFolders(), QStringList({"another", "made-by-hand"}));

    // The current folder taken away: the list goes up to the nearest folder still there.
    ASSERT_TRUE(list->SetDirectory(start + "/another"));
    // std::filesystem::remove deletes a folder only when it is empty, which this one is. The list
    // still stands in it until F5 makes it look again.
    std::filesystem::remove(start + "/another");
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(window.CurrentFolder(), start);
    EXPECT_EQ(subFolders(), QStringList({"made-by-hand"}));
}

TEST_F(MainFormTest, HelpIsOfferedOnlyWhenItsFileExists) {
    auto& window = Open();
    // The name is given even while the file does not exist; whether it exists decides only if the
    // menu item is enabled.
    EXPECT_EQ(window.HelpFileName(), program + "/ondrel.TXT");
    auto* help = Child<QMenu>("Help1");
    help->popup(window.mapToGlobal(QPoint(60, 10)));
    EXPECT_FALSE(Child<QAction>("Help2")->isEnabled());
    help->hide();

    testsupport::WriteFile(program + "/ondrel.TXT", "help");
    // The menu is opened a second time because the item has to reflect the file's presence as of
    // this opening, not as of the window's start.
    help->popup(window.mapToGlobal(QPoint(60, 10)));
    EXPECT_TRUE(Child<QAction>("Help2")->isEnabled());
    help->hide();
    Child<QAction>("Help2")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(program + "/ondrel.TXT")));
}

TEST_F(MainFormTest, AboutBoxShowsNameAndVersionCentredOverTheWindow) {
    auto& window = Open();
    // Set from inside the dialog's answer, since without it a dialog that never opened would skip
    // all the checks in there and the test would pass.
    bool seen = false;
    ModalScript script;
    script.Then<lister::gui::TAboutForm>([&](lister::gui::TAboutForm* about) {
        seen = true;
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
        EXPECT_EQ(about->size(), QSize(381, 141));
        EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                  QStringLiteral("Ondrel"));
        EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                  QStringLiteral("Ver 2.00"));
        EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Label4"))->text(),
                  QStringLiteral("Free Software"));
        EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
        const QRect owner = window.frameGeometry();
        const QSize outer = about->frameGeometry().size();
        // Both sizes are outer ones, frames included. The halves are whole numbers: an owner 630
        // wide and a box 381 wide differ by 249, which puts the box 124 from the owner's left edge
        // and leaves the odd pixel on the right.
        EXPECT_EQ(about->frameGeometry().topLeft(),
                  QPoint(owner.left() + (owner.width() - outer.width()) / 2,
                         owner.top() + (owner.height() - outer.height()) / 2));
        auto* ok = about->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        EXPECT_TRUE(ok->isDefault());
        // The answer must close the dialog, or the command that opened it would not return to the
        // test.
        ok->click();
    });
    Child<QAction>("About1")->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(MainFormTest, CreateCommandClosedWithSettingsOnlyOrCancelStartsNoJob) {
    auto& window = Open();
    // Gives a job something to list, so that a job started by mistake would not go unnoticed for
    // want of images.
    guitest::WriteJpeg(start + "/a.jpg", 40, 30, 1);
    for (const char* button : {"BitBtn1", "BitBtn2"}) {
        bool answered = false;
        ModalScript script;
        script.Then<lister::gui::TSettingForm>([&](lister::gui::TSettingForm* modal) {
            answered = modal != nullptr;
            modal->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        // Needed in each round: the dialog of the round before took the activation, and Ctrl+M
        // reaches the window only while it is active.
        ASSERT_TRUE(Activate());
        QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
        EXPECT_TRUE(answered) << button;
        EXPECT_FALSE(testsupport::Exists(start + "/index.html")) << button;
    }
    // "設定のみ(&1)" saved the settings.
    EXPECT_NE(testsupport::ReadFile(ini).find("HTMLListName="), std::string::npos);
}

} // namespace
