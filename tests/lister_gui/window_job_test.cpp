// Jobs seen from the window: the drop start, the abort command and menu item during a job, one
// job at a time, and closing the window while a job runs.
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
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <unistd.h>

using guitest::AtNextEvents;
using guitest::ModalScript;
using guitest::WriteJpeg;

namespace {

// How many times `needle` occurs in `text`.
int CountOf(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

class WindowJobTest : public MainFormFixture {
protected:
    // A folder of `images` small JPEG files and one text file.
    std::string ImageFolder(const std::string& name, int images) {
        const std::string folder = temp / name;
        testsupport::MakeFolders(folder);
        for (int i = 0; i < images; ++i)
            WriteJpeg(folder + "/img" + std::to_string(i) + ".jpg", 30 + i, 20, i);
        testsupport::WriteFile(folder + "/readme.txt", "not an image");
        return folder;
    }

    int CellsOf(const std::string& folder) {
        const std::string page = folder + "/index.html";
        return testsupport::Exists(page) ? CountOf(testsupport::ReadFile(page), "<td>") : -1;
    }

    // Drops the paths onto the window the way the desktop does: enter, then drop.
    void Drop(const std::vector<std::string>& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data->setUrls(urls);
        const QPointF at(300, 200);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        delete data;
    }
};

TEST_F(WindowJobTest, DroppingThreeFoldersRunsOneJobOnTheFirst) {
    Open();
    const std::string a = ImageFolder("a", 2), b = ImageFolder("b", 1), c = ImageFolder("c", 1);
    Drop({a, b, c});
    EXPECT_EQ(CellsOf(a), 2);
    EXPECT_EQ(CellsOf(b), -1);
    EXPECT_EQ(CellsOf(c), -1);
    EXPECT_EQ(form->CurrentFolder(), a);
    EXPECT_FALSE(form->JobRunning());
}

TEST_F(WindowJobTest, DroppingAnImageFileRunsTheJobOnItsFolder) {
    Open();
    const std::string d = ImageFolder("d", 3);
    Drop({d + "/img1.jpg"});
    EXPECT_EQ(form->CurrentFolder(), d);
    EXPECT_EQ(CellsOf(d), 3);
}

TEST_F(WindowJobTest, DroppingAPathThatCannotBeOpenedShowsAnErrorAndRunsNoJob) {
    Open();
    guitest::SeenMessage seen;
    {
        ModalScript script;
        script.Then<QMessageBox>(guitest::ReadMessage(seen));
        Drop({temp / "no-such-folder/x.jpg"});
    }
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.text.contains(QStringLiteral("no-such-folder")));
    EXPECT_EQ(form->CurrentFolder(), start);
    EXPECT_FALSE(testsupport::Exists(start + "/index.html"));
}

TEST_F(WindowJobTest, AbortControlsAreOnDuringAJobAndTheMenuItemFollowsWhenTheMenuOpens) {
    Open();
    const std::string a = ImageFolder("a", 3);
    ASSERT_TRUE(form->findChild<QWidget*>(QStringLiteral("DirectoryListBox1")) != nullptr);
    auto* button = Child<QToolButton>("SpeedButton4");
    auto* item = Child<QAction>("A1");
    auto* file = Child<QMenu>("File1");
    bool buttonDuringJob = false, itemDuringJob = false, paneDuringJob = true;
    AtNextEvents([&] {
        buttonDuringJob = button->isEnabled();
        file->popup(form->mapToGlobal(QPoint(10, 10)));
        itemDuringJob = item->isEnabled();
        file->hide();
        paneDuringJob = Child("DirectoryListBox1")->isEnabled();
    });
    Drop({a});
    EXPECT_TRUE(buttonDuringJob);
    EXPECT_TRUE(itemDuringJob);
    EXPECT_FALSE(paneDuringJob); // the folder the job lists cannot change under it
    EXPECT_EQ(CellsOf(a), 3);    // the menu's opening did not stop the job
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(Child("DirectoryListBox1")->isEnabled());
    file->popup(form->mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(item->isEnabled());
    file->hide();
}

TEST_F(WindowJobTest, AbortStopsTheJobAfterTheImageInHandAndSavesThePage) {
    Open();
    const std::string a = ImageFolder("a", 5);
    AtNextEvents([&] { QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier); });
    Drop({a});
    EXPECT_EQ(CellsOf(a), 1);

    // The toolbar button does the same.
    testsupport::WriteFile(a + "/index.html", "");
    AtNextEvents([&] { Child<QToolButton>("SpeedButton4")->click(); });
    Drop({a});
    EXPECT_EQ(CellsOf(a), 1);
}

TEST_F(WindowJobTest, AbortWhileIdleDoesNotShortenTheNextJob) {
    Open();
    const std::string a = ImageFolder("a", 4);
    Drop({a});
    ASSERT_EQ(CellsOf(a), 4);
    // After a job the abort item stays enabled until the File menu opens, so Ctrl+A reaches
    // the abort command while idle; the next job clears the request when its pass begins.
    ASSERT_TRUE(Child<QAction>("A1")->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
    testsupport::WriteFile(a + "/index.html", "");
    Drop({a});
    EXPECT_EQ(CellsOf(a), 4);
}

TEST_F(WindowJobTest, StartsArrivingDuringAJobAreIgnored) {
    Open();
    const std::string a = ImageFolder("a", 3), b = ImageFolder("b", 2);
    bool dialogShown = false;
    AtNextEvents([&] {
        // A drop: no second job, and the folder stays the job's.
        Drop({b});
        EXPECT_EQ(form->CurrentFolder(), a);
        // The create command closed with "作成開始": the settings are saved, no job starts.
        ModalScript script;
        script.Then<lister::gui::TSettingForm>([&](lister::gui::TSettingForm* modal) {
            dialogShown = modal != nullptr;
            modal->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
        });
        QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    });
    Drop({a});
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(CellsOf(a), 3);
    EXPECT_EQ(CellsOf(b), -1);
    EXPECT_NE(testsupport::ReadFile(ini).find("HTMLListName="), std::string::npos);
    EXPECT_FALSE(form->JobRunning());
}

TEST_F(WindowJobTest, ContinuousRunWalksTheFolderListAndRecordsTheRunFolder) {
    const std::string n3 = ImageFolder("pics/00003", 1), n4 = ImageFolder("pics/00004", 2);
    testsupport::WriteFile(ini, "[Parameters]\r\nContinueMaked=1\r\n");
    Open();
    guitest::SeenMessage end;
    {
        ModalScript script;
        script.Then<QMessageBox>(guitest::ReadMessage(end));
        Drop({n3});
    }
    EXPECT_EQ(CellsOf(n3), 1);
    EXPECT_EQ(CellsOf(n4), 2);
    // The list was walked along and stays at the last folder taken up, which is recorded.
    EXPECT_EQ(form->CurrentFolder(), n4);
    EXPECT_EQ(Child<shared::gui::TDirectoryListBox>("DirectoryListBox1")->Directory(), n4);
    EXPECT_NE(testsupport::ReadFile(ini).find("RunDir=" + n4 + "\r\n"), std::string::npos);
    EXPECT_TRUE(end.shown);
    EXPECT_EQ(end.text, QString::fromStdString("5桁数値ﾊﾟｽが見つかりませんでした.\n" +
                                               (temp / "pics/00005") + "\n連続作成を終了します."));

    // The next start opens the list at the recorded folder.
    form->close();
    Open();
    EXPECT_EQ(form->CurrentFolder(), n4);
}

TEST_F(WindowJobTest, PagesThatCannotBeWrittenAreToldInOneMessageWhenTheJobIsOver) {
    // Two folders of a continuous run whose page place is taken by a folder.
    const std::string n3 = ImageFolder("pics/00003", 1), n4 = ImageFolder("pics/00004", 1);
    testsupport::MakeFolders(n3 + "/index.html");
    testsupport::MakeFolders(n4 + "/index.html");
    testsupport::WriteFile(ini, "[Parameters]\r\nContinueMaked=1\r\n");
    Open();
    // The end of the walk, then one message for both pages.
    guitest::SeenMessage end, pages;
    ModalScript script;
    script.Then<QMessageBox>(guitest::ReadMessage(end))
        .Then<QMessageBox>(guitest::ReadMessage(pages));
    Drop({n3});
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    const std::vector<QString> texts = {end.text, pages.text};
    EXPECT_EQ(texts, (std::vector<QString>{
                         QString::fromStdString("5桁数値ﾊﾟｽが見つかりませんでした.\n" +
                                                (temp / "pics/00005") + "\n連続作成を終了します."),
                         QString::fromStdString("ﾘｽﾄを保存できませんでした.\n" + n3 +
                                                "/index.html\n他 1 件")}));
}

TEST_F(WindowJobTest, AReducedFileThatCannotBeSavedIsNamedInAMessageAndTheRunGoesOn) {
    const std::string album = ImageFolder("album", 2);
    testsupport::MakeFolders(temp / "img0.jpg"); // stands where the reduced file must go
    testsupport::WriteFile(ini, "[Parameters]\r\nMakeSmallImage=1\r\n");
    Open();
    guitest::SeenMessage failed;
    ModalScript script;
    script.Then<QMessageBox>(guitest::ReadMessage(failed));
    Drop({album});
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(failed.shown);
    EXPECT_EQ(failed.text, QString::fromStdString("保存に失敗しました.\n" + (temp / "img0.jpg")));
    EXPECT_TRUE(testsupport::Exists(temp / "img1.jpg"));
    EXPECT_EQ(CellsOf(temp.Path()), 2);
    EXPECT_EQ(CellsOf(album), 2);
}

TEST_F(WindowJobTest, WhatWasNotWrittenIsToldInOneBoxWhenTheJobIsOverWithWhy) {
    // Two of the reduced images' places hold links, one a file of the user's; one source cannot
    // be read; and the page of the source images is named like one of them.
    const std::string album = ImageFolder("album", 4);
    testsupport::WriteFile(temp / "victim.txt", "the user's file");
    ASSERT_EQ(symlink("victim.txt", (temp / "img0.jpg").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.jpg", (temp / "img1.jpg").c_str()), 0);
    testsupport::WriteFile(temp / "img2.jpg", "the user's notes");
    // A frame header and no picture: listed as a 16x16 JPEG, never decoded.
    testsupport::WriteFile(album + "/broken.jpg",
                           std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03"
                                       "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                                       23));
    testsupport::WriteFile(ini, "[Parameters]\r\nMakeSmallImage=1\r\nHTMLListName=img3.jpg\r\n");
    Open();
    guitest::SeenMessage box;
    ModalScript script;
    script.Then<QMessageBox>(guitest::ReadMessage(box));
    Drop({album});
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    const std::string broken = temp / "broken.jpg";
    EXPECT_EQ(box.text.toStdString(),
              "元の画像を読めないため縮小画像を作成できませんでした.\n" + broken + "\n\n" +
                  "縮小画像の場所にｼﾝﾎﾞﾘｯｸﾘﾝｸがあるため作成しませんでした.\n" +
                  (temp / "img0.jpg") + "\n他 1 件\n\n" +
                  "縮小画像ではないﾌｧｲﾙがあるため置き換えませんでした.\n" + (temp / "img2.jpg") +
                  "\n\n" + "HTMLﾘｽﾄ名がﾘｽﾄ内の画像と同じ名前のため保存しませんでした.\n" +
                  (temp / "img3.jpg") + "\n他 1 件");
    EXPECT_EQ(testsupport::ReadFile(temp / "victim.txt"), "the user's file");
    EXPECT_EQ(testsupport::ReadFile(temp / "img2.jpg"), "the user's notes");
}

TEST_F(WindowJobTest, ASingleFolderRunWithoutReducedImagesShowsItsEndInTheStatusBar) {
    Open();
    auto* status = Child<shared::gui::TStatusBar>("StatusBar1");
    const std::string a = ImageFolder("a", 3);
    const QString page = QString::fromStdString(a + "/index.html");
    auto expectEnd = [&](const QString& word) {
        // The whole path in the tooltip, in the panel as much of its end as fits.
        EXPECT_EQ(status->toolTip(), word + QLatin1Char(' ') + page);
        const QString shown = status->PanelText(0);
        EXPECT_TRUE(shown.startsWith(word + QLatin1Char(' '))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/a/index.html"))) << shown.toStdString();
        EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->ShownPanelWidth(0) - 6);
        for (int panel = 1; panel <= 4; ++panel)
            EXPECT_EQ(status->PanelText(panel), QString()) << panel;
    };

    Drop({a});
    ASSERT_EQ(CellsOf(a), 3);
    expectEnd(QStringLiteral("作成終了"));

    // A run the user stopped says so; its partial page is the one named.
    bool tooltipDuringJob = true;
    AtNextEvents([&] {
        tooltipDuringJob = !status->toolTip().isEmpty();
        QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
    });
    Drop({a});
    ASSERT_EQ(CellsOf(a), 1);
    EXPECT_FALSE(tooltipDuringJob);
    expectEnd(QStringLiteral("作成中止"));

    // A run with reduced images ends showing its last image and its reduced picture, as it did.
    form->Settings().MakeSmallImage = true;
    Drop({a});
    EXPECT_TRUE(status->PanelText(0).startsWith(QStringLiteral("img")))
        << status->PanelText(0).toStdString();
    EXPECT_FALSE(status->PanelText(1).isEmpty());
    EXPECT_TRUE(status->toolTip().isEmpty());
}

TEST_F(WindowJobTest, ReadingTheFoldersAgainDuringAJobKeepsTheJobsFolder) {
    Open();
    const std::string a = ImageFolder("a", 3);
    auto* list = Child<shared::gui::TDirectoryListBox>("DirectoryListBox1");
    bool lockedDuringJob = false;
    std::string folderAfterReread;
    AtNextEvents([&] {
        lockedDuringJob = list->Locked();
        testsupport::MakeFolders(a + "/new");
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        folderAfterReread = form->CurrentFolder();
    });
    Drop({a});
    EXPECT_TRUE(lockedDuringJob);
    EXPECT_EQ(folderAfterReread, a);
    EXPECT_EQ(CellsOf(a), 3);
    EXPECT_FALSE(list->Locked());
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("new"));
}

TEST_F(WindowJobTest, ClosingDuringAJobEndsItAtItsNextTestAndThenCloses) {
    Open();
    const std::string a = ImageFolder("a", 5);
    bool closedAtOnce = true;
    AtNextEvents([&] {
        form->close();
        closedAtOnce = !form->isVisible();
    });
    Drop({a});
    EXPECT_FALSE(closedAtOnce); // the job was still on the stack
    EXPECT_EQ(CellsOf(a), 1);   // ended at its next test point, the page saved
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->JobRunning());
    const std::string text = testsupport::ReadFile(ini);
    // The design place, as fitted to the test screen.
    const int left =
        shared::gui::FitOuterRect(QRect(308, 107, 630, 460), shared::gui::ScreenAreas()).left();
    EXPECT_NE(text.find("WindowLeft=" + std::to_string(left) + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SplitterPosition=140\r\n"), std::string::npos) << text;
}

} // namespace
