// Mirvane's main window, driven through its commands with every dialog answered as it appears:
// the copy question, the settings dialog's three results, the list command, loading and saving
// copy lists, the display after a job, one job at a time, closing during a job, start-up.
#include "copier/gui/about_dlg.h"
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "shared/gui/cgauge.h"
#include "shared/gui/folder_list.h"
#include "shared/gui/status_bar.h"
#include "shared/ini_file.h"
#include "tests/shared_gui/file_tree.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/suite_fixture.h"
#include "tests/shared_gui/test_images.h"
#include "tests/shared_gui/window_driving.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <QDialog>
#include <QPlainTextEdit>

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

using copier::gui::TFormCopySettingDlg;
using copier::gui::TMainForm;
using guitest::ModalScript;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// An indicator counts as lit when its label's Window palette colour equals this; at rest it is
// compared with the form's Button colour instead.
const QColor kYellow(0xFF, 0xFF, 0x00);

// The fallback "<missing>" keeps an absent key apart from one stored empty.
// StartUpSelectsStoredFoldersAndEmptiesAMissingOne depends on this: it expects "", so the key must
// still be there with nothing after the equals sign.
std::string Read(const std::string& ini, const std::string& key) {
    return shared::ReadProfileString(ini, "Parameters", key, "<missing>");
}

// A source tree, a destination root and an INI that points the window at both.
class MainFormTest : public ::testing::Test {
protected:
    // This must stay the first member. Members are initialised in the order they are declared, and
    // the three paths below are built from it; it is also destroyed last, after everything that
    // uses its path.
    TempFolder folder;
    std::string source = folder / "source";
    std::string dest = folder / "dest";
    std::string ini = folder / "mirvane.INI";

    // Only the two folders are made here, not the INI. Each test decides what the window finds at
    // its start: the usual INI from WriteIni, one written by hand, or none at all, which is the
    // first-start case.
    void SetUp() override {
        testsupport::MakeFolders(source);
        testsupport::MakeFolders(dest);
    }

    // Call it before MakeForm, since the settings are read when the window starts. `extra` lands
    // inside the [Parameters] section, so it has to be whole key=value lines, each ended by \r\n.
    void WriteIni(const std::string& extra = {}) {
        WriteFile(ini, "[Parameters]\r\nCopyFromDir=" + source + "\r\nCopyToDir=" + dest +
                           "\r\nFlagRenameNumber=0\r\n" + extra);
    }

    // Four images in two folders: two big ones, a small one and a copy of a big one, plus a
    // text file and a big GIF.
    void MakeCollection() {
        // Tests further down rely on exact totals from this set: seven files, of which three are
        // new images, one is a duplicate, one is out of size, one is no image and one has no
        // extension. Adding or resizing a file here changes the expected numbers in the copy, list
        // and check tests.
        guitest::WriteJpeg(source + "/a/big1.jpg", 300, 240, 1);
        guitest::WriteJpeg(source + "/a/small.jpg", 120, 90, 2);
        guitest::WriteJpeg(source + "/b/big2.jpg", 260, 260, 3);
        // A byte-for-byte copy under another name, so it can only be recognised by its content. It
        // sits in folder b, which is handled after a, so big1.jpg is the one taken and again.jpg
        // the one skipped.
        std::filesystem::copy_file(source + "/a/big1.jpg", source + "/b/again.jpg");
        std::filesystem::copy_file(guitest::Fixture("gif-320x240.gif"), source + "/b/anim.gif");
        WriteFile(source + "/b/readme.txt", "not an image");
        WriteFile(source + "/b/nodot", "no extension");
    }

    // The window is shown before it is returned because isVisible() is false for any child of a
    // hidden window; without show() the checks on hidden labels would pass whatever the label's
    // own state. The INI and any journal must be written before this call.
    std::unique_ptr<TMainForm> MakeForm() {
        auto form = std::make_unique<TMainForm>(TMainForm::Options{ini, folder / "mirvane.TXT"});
        form->show();
        return form;
    }

    // A label that does not exist is recorded as a failure with its name, and an empty text is
    // returned instead of following the null pointer, so the test runs on. Callers that use
    // toInt() then get 0.
    static QString LabelText(TMainForm& form, const char* name) {
        auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label == nullptr ? QString() : label->text();
    }

    // The rows under the scanned count: copied, not image data, out of size, error size,
    // skipped, failed. Together they make the scanned count once every folder is handled.
    static int RowsTotal(TMainForm& form) {
        // For MakeCollection the sum is 3 copied + 1 not image data + 1 out of size + 0 error size
        // + 1 skipped + 0 failed = 6, which equals the scanned count. After an abort the sum may
        // fall short, because files of the unfinished folder are scanned but not yet handled.
        int total = 0;
        for (const char* name :
             {"Label10", "Label13", "Label16", "Label18", "Label6", "FailureCount"})
            total += LabelText(form, name).toInt();
        return total;
    }

    // Reads the colour from the palette, not from drawn pixels, so it holds without a repaint.
    // There is no null check: the name must be that of an existing label.
    static QColor PanelColour(TMainForm& form, const char* name) {
        return form.findChild<QLabel*>(QString::fromLatin1(name))
            ->palette()
            .color(QPalette::Window);
    }

    // A copy list file with `lines` entries.
    std::string WriteCopyList(int lines) {
        // Each entry gets its own first number, so no two lines are equal. With lines = 2 the file
        // is "1000,10,1,1" and "1001,10,1,1", each ended by \r\n, the very bytes the save test
        // expects back.
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += std::to_string(1000 + i) + ",10,1,1\r\n";
        const std::string path = folder / "list.FLS";
        WriteFile(path, text);
        return path;
    }
};

// Chooses the settings dialog's button `name` after checking nothing.
std::function<void(TFormCopySettingDlg*)> Press(const char* name) {
    // The lambda keeps only the pointer, not the text, so `name` must outlive the script that
    // holds the lambda. String literals, as passed by the tests here, live for the whole program.
    return [name](TFormCopySettingDlg* dialog) {
        dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    };
}

} // namespace

TEST_F(MainFormTest, StartUpSelectsStoredFoldersAndEmptiesAMissingOne) {
    // WriteIni is not used because it always names an existing source. The / operator binds
    // tighter than +, so folder / "gone" becomes a full path before it is joined to the text; that
    // folder is never created.
    WriteFile(ini,
              "[Parameters]\r\nCopyFromDir=" + folder / "gone" + "\r\nCopyToDir=" + dest + "\r\n");
    auto form = MakeForm();
    // With the stored source gone, the window falls back to the process's current directory, and
    // the stored value is emptied instead of being replaced by the fallback. The destination
    // exists and is left as it was.
    EXPECT_EQ(form->SourceFolder(), QDir::currentPath().toStdString());
    EXPECT_EQ(form->DestFolder(), dest);
    EXPECT_EQ(Read(ini, "CopyFromDir"), "");
    EXPECT_EQ(Read(ini, "CopyToDir"), dest);
    for (const char* name :
         {"Label3", "Label8", "Label10", "Label13", "Label16", "Label18", "Label6"})
        EXPECT_EQ(LabelText(*form, name), "0") << name;
    EXPECT_FALSE(form->findChild<QLabel*>("Label4")->isVisible());
    EXPECT_EQ(form->windowTitle(), "Mirvane");
    EXPECT_EQ(form->Job().Settings().NoCollectionExtensions.size(), 17u);
    EXPECT_EQ(form->Job().List().Count(), 0u);
}

TEST_F(MainFormTest, CopyQuestionWithAnEmptyListAndNoOpensNothing) {
    WriteIni();
    MakeCollection();
    auto form = MakeForm();
    // Taken after the window is made, so that anything written at start-up is not mistaken for an
    // effect of the copy command.
    const std::string iniBefore = ReadFile(ini);
    ModalScript script;
    script.Then<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->text(), "ｺﾋﾟｰ済みﾌｧｲﾙﾘｽﾄが読み込まれていません。\n続けますか？");
        EXPECT_EQ(box->windowTitle(), "Mirvane");
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        guitest::ClickMessageBoxButton(box, QMessageBox::No);
    });
    // The command does not return until its dialogs are answered, so the script has to be in place
    // before the call. An empty Unexpected() afterwards is what shows that "No" led to no settings
    // dialog.
    form->C1Click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(ReadFile(ini), iniBefore);
    EXPECT_TRUE(guitest::DescribeTree(dest).empty());
}

TEST_F(MainFormTest, EntriesRecoveredFromAKilledJobAreToldApartAndStillAskForAList) {
    // A killed job left three list-mode lines in the INI's journal: they are taken in at the
    // window's start and said so, but they are no loaded list.
    WriteIni();
    // Three journal lines give a CopyListCount of 3, yet the question still comes. Whether the
    // window asks therefore does not depend on the count alone; entries recovered this way do not
    // stand in for a loaded list.
    WriteFile(ini + ".journal", "1,2,3,4\t0\t1\t\r\n5,6,7,8\t0\t2\t\r\n9,10,11,12\t0\t3\t\r\n");
    auto form = MakeForm();
    EXPECT_EQ(form->Job().Counters().CopyListCount, 3);
    auto* status = form->findChild<shared::gui::TStatusBar*>("StatusBar1");
    EXPECT_EQ(status->PanelText(0), "中断したｼﾞｮﾌﾞから3件を復元しました");
    ModalScript script;
    script.Then<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->objectName(), "CopyQuestion");
        guitest::ClickMessageBoxButton(box, QMessageBox::No);
    });
    form->C1Click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
}

TEST_F(MainFormTest, ADamagedListIsToldOnceAtLoad) {
    WriteIni();
    const std::string list = folder / "damaged.FLS";
    // Four lines: two entries, one line of junk and one empty line. The message speaks of the 2
    // that are not entries, while the list count further down still rises by all 4.
    WriteFile(list, "1,2,3,4\r\n\x01\x02 junk\r\n\r\n5,6,7,8\r\n");
    auto form = MakeForm();
    ModalScript script;
    script
        .Then<QFileDialog>(
            [&](QFileDialog* d) { guitest::ChooseFile(d, QString::fromStdString(list)); })
        .Then<QMessageBox>([](QMessageBox* box) {
            EXPECT_EQ(box->objectName(), "NotCopyListEntries");
            EXPECT_EQ(box->text(), "2行はｺﾋﾟｰﾘｽﾄの項目ではありません。");
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        });
    // One call covers the file dialog, the load and the message about damaged lines, so both
    // script steps are used up before it returns. A second message would turn up in Unexpected().
    form->N3Click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(LabelText(*form, "Label3"), "4"); // read as the list always was
}

TEST_F(MainFormTest, AUtf16IniIsToldOnceTheWindowIsUpAndNeverWritten) {
    // FF FE is the byte order mark of little-endian UTF-16. The text is then added one character
    // at a time, each followed by a zero byte; written as a single literal it would be cut at the
    // first zero when turned into a std::string.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("[Parameters]\r\nCopyFilesInFolder=5\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    WriteFile(ini, utf16);
    // The script must exist before the window does, because here the message comes from the
    // start-up itself and not from a command the test gives.
    ModalScript script;
    script.Then<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->objectName(), "IniEncodingRefused");
        EXPECT_EQ(box->text(), QString::fromStdString("設定ﾌｧｲﾙ " + ini +
                                                      " はUTF-16LEで書かれているため、読み書き"
                                                      "できません。"));
        guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
    });
    auto form = MakeForm();
    // The message may appear only once the event loop runs after the window is up. The loop gives
    // it up to 50 times 20 ms, about a second, and ends early as soon as the box has been
    // answered.
    for (int i = 0; i < 50 && !script.Done(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    // A byte comparison with what the test wrote: a start that added a key or re-encoded the file
    // would show here.
    EXPECT_EQ(ReadFile(ini), utf16);
}

TEST_F(MainFormTest, NoQuestionOnceAListIsLoaded) {
    WriteIni();
    const std::string list = WriteCopyList(3);
    auto form = MakeForm();
    ModalScript script;
    script
        .Then<QFileDialog>(
            [&](QFileDialog* d) { guitest::ChooseFile(d, QString::fromStdString(list)); })
        .Then<TFormCopySettingDlg>(Press("BitBtn2"));
    // The order matters: this loads the list, and only then may the copy command skip its
    // question. The script's second step expects the settings dialog, so a question in between
    // would not fit it.
    form->N3Click();
    form->C1Click(); // straight to the dialog
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
}

TEST_F(MainFormTest, SettingsOnlyAndCancelStartNoJob) {
    WriteIni();
    MakeCollection();
    auto form = MakeForm();
    {
        // Each half has its own script in its own block, so the first is destroyed before the
        // second is made and each accounts only for the dialogs of its own command.
        ModalScript script;
        script
            .Then<QMessageBox>(
                [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
            .Then<TFormCopySettingDlg>([](TFormCopySettingDlg* dialog) {
                dialog->findChild<QLineEdit*>("Edit2")->setText("40");
                // This button stores the edited value and ends the command: 40 reaches both the
                // INI and the job's settings, but no save dialog follows as it would after a job.
                dialog->findChild<QPushButton*>("BitBtn3")->click();
            });
        form->C1Click();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.Unexpected().isEmpty()); // no save dialog: no job ran
    }
    EXPECT_EQ(Read(ini, "DestFolderNumber"), "40");
    EXPECT_EQ(form->Job().Settings().DestFolderNumber, 40);
    // Holds the INI with 40 stored, to compare after the second round. There 77 is typed and the
    // dialog rejected, so neither the file nor the settings in memory may take it over.
    const std::string iniAfterStore = ReadFile(ini);
    {
        ModalScript script;
        script
            .Then<QMessageBox>(
                [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
            .Then<TFormCopySettingDlg>([](TFormCopySettingDlg* dialog) {
                dialog->findChild<QLineEdit*>("Edit2")->setText("77");
                dialog->reject();
            });
        form->C1Click();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.Unexpected().isEmpty());
    }
    EXPECT_EQ(ReadFile(ini), iniAfterStore);
    EXPECT_EQ(form->Job().Settings().DestFolderNumber, 40);
    EXPECT_TRUE(guitest::DescribeTree(dest).empty());
    EXPECT_EQ(LabelText(*form, "Label8"), "0");
}

TEST_F(MainFormTest, EachJobReportHasItsPlaceOnTheWindow) {
    WriteIni();
    auto form = MakeForm();
    // Taken from the form's own palette, not a fixed colour, because the button colour differs
    // between styles and platforms.
    const QColor buttonFace = form->palette().color(QPalette::Button);
    auto* panel4 = form->findChild<QLabel*>("Panel4");
    EXPECT_EQ(form->findChild<QLabel*>("Panel3")->text(), "ﾌｫﾙﾀﾞの収集");
    EXPECT_EQ(panel4->text(), "ﾌｧｲﾙのｺﾋﾟｰ");

    // Phases: the caption names the file phase from the job's start; each phase lights its
    // indicator while it lasts.
    form->JobStarted(copier::CopyPhase::ListingFiles);
    // The caption changes with JobStarted alone, before any PhaseStarted. The indicator colours
    // below change only with PhaseStarted and PhaseEnded, so caption and light are driven by
    // separate reports.
    EXPECT_EQ(panel4->text(), "ﾘｽﾄ作成");
    form->PhaseStarted(copier::CopyPhase::CollectingFolders);
    EXPECT_EQ(PanelColour(*form, "Panel3"), kYellow);
    EXPECT_EQ(PanelColour(*form, "Panel4"), buttonFace);
    form->PhaseEnded(copier::CopyPhase::CollectingFolders);
    form->PhaseStarted(copier::CopyPhase::ListingFiles);
    EXPECT_EQ(PanelColour(*form, "Panel3"), buttonFace);
    EXPECT_EQ(PanelColour(*form, "Panel4"), kYellow);
    form->PhaseEnded(copier::CopyPhase::ListingFiles);
    EXPECT_EQ(PanelColour(*form, "Panel4"), buttonFace);
    form->JobStarted(copier::CopyPhase::CopyingFiles);
    EXPECT_EQ(panel4->text(), "ﾌｧｲﾙのｺﾋﾟｰ");

    // The folder or source in hand on the left of the status bar, the target on the right.
    auto* status = form->findChild<shared::gui::TStatusBar*>("StatusBar1");
    form->FileStarted("/src/a/x.jpg");
    form->FileTargetChosen("/dst/00000/x.jpg");
    EXPECT_EQ(status->PanelText(0), "/src/a/x.jpg");
    EXPECT_EQ(status->PanelText(1), "/dst/00000/x.jpg");
    // Starting the walk clears the target on the right but leaves the left panel alone until
    // FolderGathered names a folder.
    form->SourceWalkStarted();
    EXPECT_EQ(status->PanelText(0), "/src/a/x.jpg");
    EXPECT_EQ(status->PanelText(1), "");
    form->FolderGathered("/src/b");
    EXPECT_EQ(status->PanelText(0), "/src/b");

    // Every counter in its own label.
    copier::CopyCounters counters;
    // Every field gets a different value, so a counter shown in the wrong label cannot pass. The
    // array below lists the labels in the same order, which is why label i must show i + 1; for
    // example Label10, at index 2, shows the CopyCount of 3.
    counters.CopyListCount = 1;
    counters.ScanCount = 2;
    counters.CopyCount = 3;
    counters.NotCopiedCount = 4;
    counters.OutOfSizeCount = 5;
    counters.ErrorSizeCount = 6;
    counters.SkipCount = 7;
    counters.FolderFileCount = 8;
    form->CountersChanged(counters);
    const char* labels[] = {"Label3",  "Label8",  "Label10", "Label13",
                            "Label16", "Label18", "Label6"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(LabelText(*form, labels[i]), QString::number(i + 1)) << labels[i];

    // The first argument is the work done and the second the total: the gauge ends up with a
    // maximum of 8 and a progress of 3.
    form->Progress(3, 8);
    auto* gauge = form->findChild<shared::gui::TCGauge*>("CGauge1");
    EXPECT_EQ(gauge->MaxValue(), 8);
    EXPECT_EQ(gauge->Progress(), 3);

    // The copy-list file work: blue while loading, red while saving, hidden after.
    auto* busy = form->findChild<QLabel*>("Label4");
    form->CopyListBusy(copier::CopyListWork::Loading);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->text(), "読み込み中");
    EXPECT_EQ(busy->palette().color(QPalette::WindowText), QColor(Qt::blue));
    form->CopyListBusy(copier::CopyListWork::Saving);
    EXPECT_EQ(busy->text(), "保存中");
    EXPECT_EQ(busy->palette().color(QPalette::WindowText), QColor(Qt::red));
    form->CopyListBusy(copier::CopyListWork::None);
    EXPECT_FALSE(busy->isVisible());

    // Running out of memory: an error box titled with the window's caption.
    ModalScript script;
    script.Then<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->text(), "領域確保ｴﾗｰ");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), "Mirvane");
        guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
    });
    // The error box is modal, so this call returns only after the script has pressed its button;
    // by then Done() can be checked without waiting.
    form->AllocationFailed();
    EXPECT_TRUE(script.Done());
}

TEST_F(MainFormTest, CopyJobShowsCountersAndIndicators) {
    WriteIni();
    MakeCollection();
    auto form = MakeForm();
    const std::string saved = folder / "after-job";

    // Watches the window while the job lets messages through.
    bool sawCollecting = false;
    bool sawCopying = false;
    QTimer watcher;
    // With an interval of 0 the timer fires whenever the event loop has nothing else to do, that
    // is, each time the running job lets messages through.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!form->Job().Running())
            return;
        // The |= makes each flag stay set once the yellow was seen. Both indicators are dark again
        // when the job is over, so a check made only afterwards could not tell whether they were
        // ever lit.
        sawCollecting |= PanelColour(*form, "Panel3") == kYellow;
        sawCopying |= PanelColour(*form, "Panel4") == kYellow;
    });
    ModalScript script;
    script
        .Then<QMessageBox>([&](QMessageBox* box) {
            watcher.start();
            guitest::ClickMessageBoxButton(box, QMessageBox::Yes);
        })
        .Then<TFormCopySettingDlg>(Press("BitBtn1"))
        .Then<QFileDialog>([&](QFileDialog* d) {
            EXPECT_EQ(d->windowTitle(), "ｺﾋﾟｰﾘｽﾄの保存");
            EXPECT_EQ(d->defaultSuffix(), "FLS");
            EXPECT_EQ(d->nameFilters(), QStringList({"ﾘｽﾄﾌｧｲﾙ(*.FLS)", "全てのﾌｧｲﾙ(*.*)"}));
            guitest::ChooseFile(d, QString::fromStdString(saved));
        });
    // Question, settings dialog, job and save offer all run inside this one call. The watcher gets
    // its turns only because the job handles messages on the way.
    form->C1Click();
    watcher.stop();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());

    EXPECT_TRUE(sawCollecting);
    EXPECT_TRUE(sawCopying);
    const QColor buttonFace = form->palette().color(QPalette::Button);
    EXPECT_EQ(PanelColour(*form, "Panel3"), buttonFace);
    EXPECT_EQ(PanelColour(*form, "Panel4"), buttonFace);
    EXPECT_EQ(form->findChild<QLabel*>("Panel4")->text(), "ﾌｧｲﾙのｺﾋﾟｰ");
    // a: big1, small (out of size); b: again (duplicate), anim.gif, big2, readme.txt, nodot
    // (names without "." are not listed).
    EXPECT_EQ(LabelText(*form, "Label3"), "3");  // copy list entries
    // Only the three copied files are registered. The duplicate finds its entry already there, and
    // the out-of-size file and the non-image add none, so this equals the copied count and the
    // line count of the saved list.
    EXPECT_EQ(LabelText(*form, "Label8"), "6");  // scanned
    EXPECT_EQ(LabelText(*form, "Label10"), "3"); // copied
    EXPECT_EQ(LabelText(*form, "Label13"), "1"); // not image data
    EXPECT_EQ(LabelText(*form, "Label16"), "1"); // out of size
    EXPECT_EQ(LabelText(*form, "Label18"), "0"); // error size
    EXPECT_EQ(LabelText(*form, "Label6"), "1");  // skipped
    EXPECT_EQ(LabelText(*form, "FailureCount"), "0");
    EXPECT_EQ(RowsTotal(*form), 6);
    auto* gauge = form->findChild<shared::gui::TCGauge*>("CGauge1");
    // The gauge counts folders, not files: a and b make 2, although six files were scanned.
    EXPECT_EQ(gauge->MaxValue(), 2);
    EXPECT_EQ(gauge->Progress(), 2);
    EXPECT_EQ(gauge->PercentDone(), 100);
    EXPECT_TRUE(Exists(dest + "/00000/big1.jpg"));
    EXPECT_TRUE(Exists(dest + "/00000/big2.jpg"));
    EXPECT_TRUE(Exists(dest + "/00000/anim.gif"));
    EXPECT_FALSE(form->findChild<QLabel*>("Label4")->isVisible());
    // The name was chosen without an extension; the dialog's default suffix supplies .FLS.
    const std::string savedList = ReadFile(saved + ".FLS");
    EXPECT_EQ(std::count(savedList.begin(), savedList.end(), '\n'), 3);
    EXPECT_EQ(Read(ini, "CopyFromDir"), source);
    EXPECT_EQ(Read(ini, "CopyToDir"), dest);
    auto* status = form->findChild<shared::gui::TStatusBar*>("StatusBar1");
    EXPECT_FALSE(status->PanelText(0).isEmpty());
    EXPECT_EQ(form->LastJobResult().outcome, copier::JobOutcome::Completed);
}

TEST_F(MainFormTest, ListCommandRunsTheImageJobWhateverTheDialogChose) {
    // The INI asks for the opposite of an image job, a search for txt files, so the test can show
    // that the list command does not follow it.
    WriteIni("ImageCopy=0\r\nSearchExtension0=txt\r\n");
    MakeCollection();
    auto form = MakeForm();
    ModalScript script;
    script
        .Then<TFormCopySettingDlg>([](TFormCopySettingDlg* dialog) {
            EXPECT_EQ(dialog->StartButton()->text(), "ﾘｽﾄ作成");
            EXPECT_TRUE(dialog->findChild<QCheckBox*>("CheckBox4")->isChecked());
            dialog->StartButton()->click();
        })
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    form->N2Click();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    // The box was shown ticked and the job ran on images, yet the stored choice is still 0: the
    // list command overrides the setting without keeping the change.
    EXPECT_FALSE(form->Job().Settings().ImageCopy);
    // The images were registered, none copied, and the text file was not looked at as a
    // search-list match.
    EXPECT_EQ(LabelText(*form, "Label10"), "3");
    // In a list job the copied row counts the files registered, so Label10 and Label3 both show 3
    // although the destination stays empty.
    EXPECT_EQ(LabelText(*form, "Label3"), "3");
    EXPECT_EQ(LabelText(*form, "Label13"), "1");
    EXPECT_EQ(form->findChild<QLabel*>("Panel4")->text(), "ﾘｽﾄ作成");
    EXPECT_TRUE(guitest::DescribeTree(dest).empty());
}

TEST_F(MainFormTest, LoadingAListTwiceDoublesTheCount) {
    WriteIni();
    const std::string list = WriteCopyList(4);
    auto form = MakeForm();
    ModalScript script;
    script
        .Then<QFileDialog>([&](QFileDialog* d) {
            EXPECT_EQ(d->windowTitle(), "ｺﾋﾟｰﾘｽﾄの読み込み");
            EXPECT_EQ(d->defaultSuffix(), "FLS");
            guitest::ChooseFile(d, QString::fromStdString(list));
        })
        .Then<QFileDialog>(
            [&](QFileDialog* d) { guitest::ChooseFile(d, QString::fromStdString(list)); })
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    // Each command uses up the next step of the script, so the three calls meet two choices of the
    // file and one cancel, in that order. Loading adds to the list in memory and does not drop
    // entries already there: 4, then 4 + 4 = 8.
    form->N3Click();
    EXPECT_EQ(LabelText(*form, "Label3"), "4");
    form->N3Click();
    EXPECT_EQ(LabelText(*form, "Label3"), "8");
    form->N3Click(); // cancelled: nothing changes
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(LabelText(*form, "Label3"), "8");
    EXPECT_EQ(form->Job().Counters().CopyListCount, 8);
    EXPECT_FALSE(form->findChild<QLabel*>("Label4")->isVisible());
}

TEST_F(MainFormTest, SaveCommandWritesTheListAndTellsAFailure) {
    WriteIni();
    const std::string list = WriteCopyList(2);
    const std::string saved = folder / "saved";
    auto form = MakeForm();
    ModalScript script;
    script
        .Then<QFileDialog>(
            [&](QFileDialog* d) { guitest::ChooseFile(d, QString::fromStdString(list)); })
        .Then<QFileDialog>([&](QFileDialog* d) {
            EXPECT_EQ(d->windowTitle(), "ｺﾋﾟｰﾘｽﾄの保存");
            // The list loaded before was list.FLS, yet the offer is the default name: loading does
            // not change what the save dialog suggests, only saving does.
            EXPECT_EQ(d->findChild<QLineEdit*>("fileNameEdit")->text(), "CopyList");
            guitest::ChooseFile(d, QString::fromStdString(saved));
        })
        .Then<QFileDialog>([](QFileDialog* d) {
            // The dialog offers the list saved last.
            EXPECT_EQ(d->findChild<QLineEdit*>("fileNameEdit")->text(), "saved.FLS");
            // /sys is a kernel file system on Linux in which ordinary files cannot be created, not
            // even by root, so the save fails whatever account runs the test.
            guitest::ChooseFile(d, "/sys/CopyList.FLS");
        })
        .Then<QMessageBox>([](QMessageBox* box) {
            EXPECT_EQ(box->text(), "ｺﾋﾟｰﾘｽﾄを保存できませんでした。");
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        });
    form->N3Click();
    form->N4Click();
    // The two loaded entries come back byte for byte and in their order, \r\n line ends included.
    EXPECT_EQ(ReadFile(saved + ".FLS"), "1000,10,1,1\r\n1001,10,1,1\r\n");
    form->N4Click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
}

TEST_F(MainFormTest, StatusBarPanelsFollowTheWidth) {
    WriteIni();
    auto form = MakeForm();
    auto* status = form->findChild<shared::gui::TStatusBar*>("StatusBar1");
    // An odd width shows where the spare pixel goes: 621 / 2 is 310 in whole numbers for the first
    // panel, and the second takes the remaining 311. At 800 both get 400.
    form->resize(621, 400);
    QCoreApplication::processEvents();
    // The expected panel widths hold only if the bar spans the window, so the test stops here when
    // the window system gave it another size.
    ASSERT_EQ(status->width(), 621);
    EXPECT_EQ(status->PanelWidth(0), 310);
    EXPECT_EQ(status->ShownPanelWidth(1), 311);
    form->resize(800, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(status->PanelWidth(0), 400);
    EXPECT_EQ(status->ShownPanelWidth(1), 400);
}

TEST_F(MainFormTest, OneJobAtATimeAndCloseDuringAJobLosesNothing) {
    WriteIni("CopyFilesInFolder=2\r\n");
    for (int i = 0; i < 12; ++i)
        guitest::WriteJpeg(source + "/f" + std::to_string(i % 4) + "/img" + std::to_string(i) +
                               ".jpg",
                           210, 210, 100 + i);
    auto form = MakeForm();
    const std::string saved = folder / "at-close";
    bool triedOthers = false;
    bool closeRefused = false;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // The commands are tried once, and only when at least one file has been copied, so that
        // the close comes with something to lose.
        if (!form->Job().Running() || form->Job().Counters().CopyCount < 1 || triedOthers)
            return;
        // Set before the commands are called. Should one of them let messages through, the timer
        // could fire again inside this handler, and the flag makes that turn return at once.
        triedOthers = true;
        // Commands that would start another job, load or save are ignored while it runs.
        form->C1Click();
        form->N2Click();
        form->N3Click();
        form->N4Click();
        // QWidget::close() returns false when the close is refused. The window stays for the
        // moment, but the request aborts the job and is carried out after the list has been saved.
        closeRefused = !form->close();
    });
    ModalScript script;
    script
        .Then<QMessageBox>([&](QMessageBox* box) {
            during.start();
            guitest::ClickMessageBoxButton(box, QMessageBox::Yes);
        })
        .Then<TFormCopySettingDlg>(Press("BitBtn1"))
        .Then<QFileDialog>(
            [&](QFileDialog* d) { guitest::ChooseFile(d, QString::fromStdString(saved)); });
    form->C1Click();
    during.stop();
    ASSERT_TRUE(script.Done());
    // The four commands given during the job would each have brought up a dialog of their own; an
    // empty list here shows that they did nothing.
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_TRUE(triedOthers);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(form->LastJobResult().outcome, copier::JobOutcome::Aborted);
    EXPECT_FALSE(form->isVisible()); // closed once the job had ended

    // What was copied is in the saved list and the INI's moving numbers, so nothing is lost.
    const int copied = form->Job().Counters().CopyCount;
    EXPECT_GE(copied, 1);
    // Fewer than all 12 shows that the close really cut the job short; had it run to its end, the
    // checks on saved list and destination would prove nothing about an abort.
    EXPECT_LT(copied, 12);
    const std::string list = ReadFile(saved + ".FLS");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), copied);
    // The folder number moves on as numbered folders fill up, here after two files each. It must
    // be in the INI after an abort too, or the next start would go on from an outdated number.
    EXPECT_EQ(Read(ini, "DestFolderNumber"),
              std::to_string(form->Job().Settings().DestFolderNumber));
    int filesInDest = 0;
    // Folder lines end in '/', so the comparison yields 1 for a file and 0 for a folder, and the
    // sum is the number of files. It must equal the copied count: no copy without its entry and no
    // entry without its copy.
    for (const std::string& line : guitest::DescribeTree(dest))
        filesInDest += line.back() != '/';
    EXPECT_EQ(filesInDest, copied);
}

TEST_F(MainFormTest, AbortActionIsAlwaysEnabledAndAnIdleAbortDoesNotStopTheNextJob) {
    WriteIni();
    MakeCollection();
    auto form = MakeForm();
    auto* abort = form->findChild<QAction*>("ActionAbort");
    ASSERT_NE(abort, nullptr);
    EXPECT_TRUE(abort->isEnabled());
    EXPECT_EQ(abort->text(), "中止");
    EXPECT_EQ(abort->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    auto* button = form->findChild<QToolButton*>("SpeedButton3");
    EXPECT_EQ(button->defaultAction(), abort);
    // No job is running, yet the request is remembered, as the next check shows. The job started
    // afterwards still completes with all 3 files, so a start has to clear a request left over
    // from before.
    abort->trigger();
    EXPECT_TRUE(form->Job().AbortRequested());

    ModalScript script;
    script
        .Then<QMessageBox>(
            [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
        .Then<TFormCopySettingDlg>(Press("BitBtn1"))
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    form->C1Click();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(form->LastJobResult().outcome, copier::JobOutcome::Completed);
    EXPECT_EQ(LabelText(*form, "Label10"), "3");
    EXPECT_TRUE(abort->isEnabled());
}

// Every file under `root` with its bytes, to tell that nothing changed.
static std::map<std::string, std::string> Snapshot(const std::string& root) {
    // Folders are entered too, with a marker in place of bytes, so a newly made empty folder also
    // changes the map. Only paths and contents are compared, not times or permissions.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        files[entry.path().string()] = entry.is_regular_file()
                                           ? testsupport::ReadFile(entry.path().string())
                                           : std::string("<folder>");
    return files;
}

TEST_F(MainFormTest, TheCheckShowsWhatACopyWouldDoAndChangesNothing) {
    WriteIni();
    MakeCollection();
    auto form = MakeForm();
    // Covers the whole temporary folder, not just the destination, so a change to the INI, the
    // sources or a stray new file beside them would show as well.
    const auto before = Snapshot(folder.Path());
    const copier::CopyCounters counters = form->Job().Counters();
    QString counts;
    QString newFiles;
    ModalScript script;
    // QDialog matches more than this one window, so the object name is checked first. The texts
    // are copied out before accept(), because the dialog may no longer exist when the command
    // returns.
    script.Then<QDialog>([&](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "CheckResult");
        EXPECT_EQ(dialog->windowTitle(), "ｺﾋﾟｰ前のﾁｪｯｸ");
        counts = dialog->findChild<QLabel*>("CheckCounts")->text();
        newFiles = dialog->findChild<QPlainTextEdit*>("NewFiles")->toPlainText();
        dialog->accept();
    });
    // The toolbar button beside the copy button runs it, with no question and no settings
    // dialog.
    form->findChild<QToolButton*>("SpeedButton5")->click();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    // big1, big2 and the animated GIF are new; again.jpg is big1 once more; small.jpg is out of
    // size; readme.txt is no image; nodot has no extension.
    EXPECT_EQ(counts, "新しいﾌｧｲﾙ: 3件\nｺﾋﾟｰ済み: 1件\n非画像ﾃﾞｰﾀ: 1件\nｻｲｽﾞ外: 1件\n"
                      "ｴﾗｰｻｲｽﾞ: 0件\n除外した拡張子: 1件\n読めなかったﾌｧｲﾙ: 0件");
    // One path per line, folder a before folder b and by name within each. again.jpg is missing
    // because big1.jpg, met earlier in the same check, already counts as known although nothing
    // was copied.
    EXPECT_EQ(newFiles, QString::fromStdString(source + "/a/big1.jpg\n" + source +
                                               "/b/anim.gif\n" + source + "/b/big2.jpg"));
    EXPECT_EQ(Snapshot(folder.Path()), before);
    // The check shares the form's job object with real jobs, so its own tallies must not remain in
    // the counters the window shows.
    EXPECT_EQ(form->Job().Counters().CopyListCount, counters.CopyListCount);
    EXPECT_EQ(form->Job().Counters().CopyCount, counters.CopyCount);
}

TEST_F(MainFormTest, MenusShortcutsAndToolbar) {
    WriteIni();
    auto form = MakeForm();
    const struct {
        const char* name;
        const char* text;
        QKeySequence shortcut;
    } items[] = {{"N3", "ｺﾋﾟｰﾘｽﾄの読み込み...", QKeySequence(Qt::CTRL | Qt::Key_O)},
                 {"N2", "ｺﾋﾟｰ元ﾘｽﾄの作成...", QKeySequence()},
                 {"N4", "ｺﾋﾟｰﾘｽﾄの保存...", QKeySequence()},
                 {"Exit1", "終了(&X)", QKeySequence()},
                 {"C1", "ｺﾋﾟｰ(&C)...", QKeySequence(Qt::CTRL | Qt::Key_C)},
                 {"K1", "ｺﾋﾟｰ前のﾁｪｯｸ(&K)", QKeySequence(Qt::CTRL | Qt::Key_K)},
                 {"Help2", "ﾍﾙﾌﾟ(&H)...", QKeySequence()},
                 {"About1", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", QKeySequence()}};
    for (const auto& item : items) {
        auto* action = form->findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text));
        // An empty QKeySequence in the table means that the command must have no shortcut at all.
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
    }
    QStringList menus;
    for (QAction* menu : form->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({"ﾌｧｲﾙ(&F)", "動作(&A)", "ﾍﾙﾌﾟ(&H)"}));
    const struct {
        const char* name;
        const char* text;
        int left;
    } buttons[] = {{"SpeedButton1", "ﾘｽﾄ読込...", 4},
                   {"SpeedButton2", "ｺﾋﾟｰ...", 72},
                   {"SpeedButton5", "ﾁｪｯｸ", 140},
                   {"SpeedButton3", "中止", 208},
                   {"SpeedButton4", "終了", 276}};
    for (const auto& b : buttons) {
        auto* button = form->findChild<QToolButton*>(QString::fromLatin1(b.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        // The buttons are 64 wide with a gap of 4, so each left edge lies 68 after the one before:
        // 4, 72, 140, 208, 276.
        EXPECT_EQ(button->geometry(), QRect(b.left, 4, 64, 22));
    }
    // Ctrl+O reaches the load command.
    ModalScript script;
    script.Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    // Shortcuts only work in the active window, so the key is sent after activation has been
    // confirmed; otherwise the load command would not run and the script would stay unfinished.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(script.Done());
}

TEST_F(MainFormTest, HelpOpensTheHelpTextAndAboutCentresOverTheWindow) {
    WriteIni();
    auto form = MakeForm();
    guitest::UrlRecorder receiver;
    // Sends file URLs to the recorder, so no real viewer opens. The registration holds for the
    // whole process while the recorder lives only in this test, which is why it is taken back
    // right after the command.
    QDesktopServices::setUrlHandler("file", &receiver, "Open");
    form->Help2Click();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(receiver.urls.size(), 1);
    EXPECT_EQ(receiver.urls.front(),
              QUrl::fromLocalFile(QString::fromStdString(folder / "mirvane.TXT")));

    // Moves the window away from where it opened, so that centring over it can be told from a
    // dialog placed by the screen alone.
    form->move(40, 30);
    ModalScript script;
    script.Then<copier::gui::TFormAboutDlg>([&](copier::gui::TFormAboutDlg* about) {
        EXPECT_EQ(about->windowTitle(), "ﾊﾞｰｼﾞｮﾝ情報");
        EXPECT_EQ(about->size(), QSize(451, 148));
        // The window's own version line, and beside it the version of this build, as the
        // package and --version give it.
        auto* version = about->findChild<QLabel*>(QStringLiteral("Version"));
        auto* build = about->findChild<QLabel*>(QStringLiteral("BuildVersion"));
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(version->text(), "Version 1.00");
        // PROJECT_VERSION_TEXT has to be a string literal: it is joined with the two brackets by
        // the preprocessor and compiler, not at run time.
        EXPECT_EQ(build->text(), QStringLiteral("(" PROJECT_VERSION_TEXT ")"));
        // Compares with the end of the version text as measured in that label's own font, so the
        // two texts cannot overlap even if the label is wider or narrower than its text.
        EXPECT_GE(build->geometry().left(),
                  version->x() + version->fontMetrics().horizontalAdvance(version->text()));
        EXPECT_LE(build->geometry().right(), about->width());
        const QRect outer = form->frameGeometry();
        EXPECT_EQ(about->frameGeometry().left(),
                  outer.left() + (outer.width() - about->frameGeometry().width()) / 2);
        EXPECT_EQ(about->frameGeometry().top(),
                  outer.top() + (outer.height() - about->frameGeometry().height()) / 2);
        about->OKButton()->click();
    });
    form->About1Click();
    EXPECT_TRUE(script.Done());
}

TEST_F(MainFormTest, ComingBackToTheProgramRereadsBothFolderTrees) {
    WriteIni();
    auto form = MakeForm();
    auto* tree = form->findChild<shared::gui::TDirectoryListBox*>("DirectoryListBox2");
    // Reads the rows anew on every call, so the same lambda gives the state before the new folder,
    // after the Inactive signal and after the Active one.
    auto childNames = [tree] {
        QStringList names;
        // The rows below the current folder's are the folders inside it.
        for (int row = tree->currentRow() + 1; row < tree->count(); ++row)
            names << tree->item(row)->text();
        return names;
    };
    EXPECT_TRUE(childNames().isEmpty());
    testsupport::MakeFolders(dest + "/made-elsewhere");
    // The signals are sent by hand, so the test needs no real change of focus. Going inactive must
    // not reread the tree; only the return to Active shows the folder made in the meantime.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(childNames().isEmpty());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(childNames(), QStringList({"made-elsewhere"}));
}

TEST_F(MainFormTest, CopyFailuresAreShownBeforeTheSaveOffer) {
    // A file standing where the first numbered folder belongs makes every copy into it fail.
    WriteIni();
    guitest::WriteJpeg(source + "/a/one.jpg", 220, 220, 7);
    guitest::WriteJpeg(source + "/a/two.jpg", 220, 220, 8);
    WriteFile(dest + "/00000", "in the way");
    auto form = MakeForm();
    ModalScript script;
    script
        .Then<QMessageBox>(
            [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
        .Then<TFormCopySettingDlg>(Press("BitBtn1"))
        .Then<QMessageBox>([&](QMessageBox* box) {
            // This box stands in the script before the file dialog, which fixes the order:
            // failures are told first, the save offer comes after.
            EXPECT_EQ(box->objectName(), "CopyFailures");
            EXPECT_EQ(box->windowTitle(), "Mirvane");
            // The count stands beside the counters by the time the failures are told.
            EXPECT_EQ(LabelText(*form, "FailureCount"), "2");
            EXPECT_TRUE(box->text().contains("2件")) << box->text().toStdString();
            EXPECT_TRUE(box->text().contains(QString::fromStdString(source + "/a/one.jpg")));
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        })
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    form->C1Click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(form->LastJobResult().outcome, copier::JobOutcome::CopiesFailed);
    EXPECT_EQ(LabelText(*form, "Label10"), "0");
    EXPECT_EQ(LabelText(*form, "Label3"), "0"); // failed files are not registered
    EXPECT_EQ(LabelText(*form, "FailureCaption"), "ｺﾋﾟｰ失敗");
    EXPECT_EQ(LabelText(*form, "FailureCount"), "2");
    // With every row but the failures at 0, the sum is 2 and equals the scanned count, so failed
    // files are accounted for and not lost from the total.
    EXPECT_EQ(RowsTotal(*form), LabelText(*form, "Label8").toInt()); // 2 scanned, 2 failed

    // The next job starts the count again.
    std::filesystem::remove(dest + "/00000");
    // The same window is used again with the obstacle gone. The question comes once more because
    // the failed job left no entries, and both files are copied now since neither was registered
    // before.
    ModalScript again;
    again
        .Then<QMessageBox>(
            [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
        .Then<TFormCopySettingDlg>(Press("BitBtn1"))
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); });
    form->C1Click();
    EXPECT_TRUE(again.Done());
    EXPECT_EQ(LabelText(*form, "Label10"), "2");
    EXPECT_EQ(LabelText(*form, "FailureCount"), "0");
}

TEST_F(MainFormTest, AnAbortShowsWhereTheJobStoppedAndSaysSo) {
    WriteIni();
    // Three folders of four new images each; the abort comes while the first folder is copied.
    for (int i = 0; i < 12; ++i)
        guitest::WriteJpeg(source + "/f" + std::to_string(i / 4) + "/img" + std::to_string(i) +
                               ".jpg",
                           210, 210, 300 + i);
    auto form = MakeForm();
    auto* status = form->findChild<shared::gui::TStatusBar*>("StatusBar1");
    auto* gauge = form->findChild<shared::gui::TCGauge*>("CGauge1");
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // The condition stays true while the job winds down, so the action may be triggered more
        // than once; once the job has ended, Running() turns it off.
        if (form->Job().Running() && form->Job().Counters().CopyCount >= 2)
            form->findChild<QAction*>("ActionAbort")->trigger();
    });
    QString statusAtSaveOffer;
    QString copiedAtSaveOffer;
    ModalScript script;
    script
        .Then<QMessageBox>([&](QMessageBox* box) {
            during.start();
            guitest::ClickMessageBoxButton(box, QMessageBox::Yes);
        })
        .Then<TFormCopySettingDlg>(Press("BitBtn1"))
        .Then<QFileDialog>([&](QFileDialog* d) {
            // Read while the save dialog is open, because the text has to be there already at that
            // point; checking after the command could not tell when it was set.
            statusAtSaveOffer = status->PanelText(0);
            copiedAtSaveOffer = LabelText(*form, "Label10");
            guitest::CancelDialog(d);
        });
    form->C1Click();
    // The timer has to stop before the second job below, which would otherwise be aborted too as
    // soon as it had copied two files.
    during.stop();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    ASSERT_EQ(form->LastJobResult().outcome, copier::JobOutcome::Aborted);

    // The counters show the files copied in the unfinished folder, not the last finished one.
    const int copied = form->Job().Counters().CopyCount;
    // Exactly 2: the abort triggered at the second copy takes effect before the third file of the
    // same folder.
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(copiedAtSaveOffer, QString::number(copied));
    EXPECT_EQ(LabelText(*form, "Label10"), QString::number(copied));
    EXPECT_EQ(LabelText(*form, "Label3"), QString::number(copied));
    // All four files of the first folder are counted as scanned although only two were copied, so
    // here the rows under it do not add up to this number.
    EXPECT_EQ(LabelText(*form, "Label8"), "4");
    // The gauge stays on the folders handled instead of jumping to the end.
    EXPECT_EQ(gauge->MaxValue(), 3);
    // The maximum is the three folders, and the first was not finished, so the progress is still
    // 0.
    EXPECT_EQ(gauge->Progress(), 0);
    EXPECT_LT(gauge->PercentDone(), 100);
    // The status bar says the job was stopped, already while the save is offered.
    EXPECT_EQ(statusAtSaveOffer, "中止しました");
    EXPECT_EQ(status->PanelText(0), "中止しました");
    EXPECT_EQ(status->PanelText(1), "");

    // A job that runs to its end says nothing of the kind.
    ModalScript again;
    // No question this time: the aborted job left two entries in the list, so the command goes
    // straight to the settings dialog.
    again.Then<TFormCopySettingDlg>(Press("BitBtn1")).Then<QFileDialog>([](QFileDialog* d) {
        guitest::CancelDialog(d);
    });
    form->C1Click();
    EXPECT_TRUE(again.Done());
    EXPECT_EQ(form->LastJobResult().outcome, copier::JobOutcome::Completed);
    EXPECT_NE(status->PanelText(0), "中止しました");
    EXPECT_EQ(gauge->PercentDone(), 100);
    // The two images copied before the abort are recognised and skipped, which leaves 12 - 2 = 10.
    EXPECT_EQ(LabelText(*form, "Label10"), "10");
}

TEST_F(MainFormTest, AJobRefusedForItsSettingsSaysWhyAndOffersNoSave) {
    // The settings dialog refuses a files-per-folder count below 1 itself; a numeric name width
    // no name can have gets past it and is refused by the job.
    WriteIni("RenumberDigit=300\r\n");
    MakeCollection();
    auto form = MakeForm();
    const std::string iniBefore = ReadFile(ini);
    ModalScript script;
    script
        .Then<QMessageBox>(
            [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
        .Then<TFormCopySettingDlg>([](TFormCopySettingDlg* dialog) {
            dialog->findChild<QCheckBox*>("CheckBox5")->setChecked(true);
            dialog->StartButton()->click();
        })
        .Then<QMessageBox>([](QMessageBox* box) {
            // The 300 from the INI lies outside the range of -255 to 255 that the message names.
            // The script ends with this box, so a save dialog after the refusal would show up in
            // Unexpected().
            EXPECT_EQ(box->objectName(), "JobRefused");
            EXPECT_EQ(box->text(), "数値名桁数は-255から255の間で指定してください。");
            EXPECT_EQ(box->windowTitle(), "Mirvane");
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        });
    form->C1Click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(form->LastJobResult().outcome, copier::JobOutcome::Refused);
    EXPECT_TRUE(guitest::DescribeTree(dest).empty());
    // The refusal leaves the chosen source folder stored, so the user does not have to select it
    // again before the next try.
    EXPECT_EQ(Read(ini, "CopyFromDir"), source);
}

TEST_F(MainFormTest, CloseDuringAJobStaysOpenWhenTheListCouldNotBeSaved) {
    WriteIni();
    for (int i = 0; i < 6; ++i)
        guitest::WriteJpeg(source + "/f" + std::to_string(i % 3) + "/img" + std::to_string(i) +
                               ".jpg",
                           210, 210, 200 + i);
    auto form = MakeForm();
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // There is no one-time flag here: the close may be asked for again at each turn until the
        // job has stopped, and repeated requests must lead to a single save offer.
        if (form->Job().Running() && form->Job().Counters().CopyCount >= 1)
            form->close();
    });
    ModalScript script;
    script
        .Then<QMessageBox>([&](QMessageBox* box) {
            during.start();
            guitest::ClickMessageBoxButton(box, QMessageBox::Yes);
        })
        .Then<TFormCopySettingDlg>(Press("BitBtn1"))
        .Then<QFileDialog>([](QFileDialog* d) { guitest::ChooseFile(d, "/sys/CopyList.FLS"); })
        .Then<QMessageBox>([](QMessageBox* box) {
            EXPECT_EQ(box->objectName(), "SaveFailure");
            guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
        });
    form->C1Click();
    during.stop();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(form->LastJobResult().outcome, copier::JobOutcome::Aborted);
    // The counterpart of OneJobAtATimeAndCloseDuringAJobLosesNothing: there the save succeeds and
    // the window closes, here it fails and the window stays, because the entries exist only in
    // memory and would go with it.
    EXPECT_TRUE(form->isVisible());
    EXPECT_GE(form->Job().Counters().CopyListCount, 1);
}

TEST_F(MainFormTest, AFirstStartWritesANewSetupAndTheCopyCountNotesTheVerifiedCopies) {
    // WriteIni is left out on purpose, so no INI exists and the start has to create one; the
    // values read below come from that new file.
    auto form = MakeForm();
    EXPECT_EQ(Read(ini, "ErrorSizeX"), "65535");
    EXPECT_EQ(Read(ini, "ErrorSizeY"), "65535");
    EXPECT_EQ(Read(ini, "MoreImageTypes"), "1");
    EXPECT_EQ(Read(ini, "VerifyCopies"), "1");
    EXPECT_EQ(Read(ini, "SourceHints"), "1");
    EXPECT_EQ(Read(ini, "SkipHiddenFolders"), "1");
    EXPECT_TRUE(form->Job().Settings().VerifyCopies);
    EXPECT_TRUE(form->Job().Settings().SkipHiddenFolders);
    EXPECT_EQ(form->Job().Settings().ErrorSizeX, 65535);

    auto* note = form->findChild<QLabel*>("VerifiedNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    form->JobStarted(copier::CopyPhase::CopyingFiles);
    EXPECT_TRUE(note->isVisible());
    // The note appears with the start of the job and already shows 0, before any counters arrive;
    // CountersChanged then takes it to VerifiedCount.
    EXPECT_EQ(note->text(), "検証済 0");
    copier::CopyCounters counters;
    counters.CopyCount = 3;
    counters.VerifiedCount = 3;
    form->CountersChanged(counters);
    EXPECT_EQ(LabelText(*form, "Label10"), "3");
    EXPECT_EQ(note->text(), "検証済 3");
    // A list job makes no copies to verify, and a job without VerifyCopies shows no note.
    form->JobStarted(copier::CopyPhase::ListingFiles);
    EXPECT_FALSE(note->isVisible());
    // Changes the settings in memory only. The window looks at them when a job starts, so the next
    // JobStarted is what hides the note.
    form->Job().Settings().VerifyCopies = false;
    form->JobStarted(copier::CopyPhase::CopyingFiles);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(MainFormTest, AnExistingIniKeepsTheOldMeaningOfTheKeysItLacks) {
    WriteIni();
    const std::string before = ReadFile(ini);
    auto form = MakeForm();
    // Starting with an existing INI adds none of the keys it lacks. They take other values than in
    // a new setup: ErrorSizeX is 2500 here against 65535 there, and the three switches are off
    // instead of on.
    EXPECT_EQ(ReadFile(ini), before);
    EXPECT_FALSE(form->Job().Settings().VerifyCopies);
    EXPECT_FALSE(form->Job().Settings().SkipHiddenFolders);
    EXPECT_FALSE(form->Job().Settings().MoreImageTypes);
    EXPECT_EQ(form->Job().Settings().ErrorSizeX, 2500);
}
