// The window and the command line run the same engine: a copy job started from the main window
// gives the same destination tree, counters, copy list and INI numbers as `mirvane-cli copy` with
// the same settings, and a second job with the saved copy list copies nothing.
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "shared/ini_file.h"
#include "tests/shared_gui/file_tree.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/suite_fixture.h"
#include "tests/shared_gui/test_images.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <map>

using copier::gui::TFormCopySettingDlg;
using copier::gui::TMainForm;
using guitest::ModalScript;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// "Name=value" lines of the command line's output.
std::map<std::string, std::string> Counters(const std::string& output) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        // A last line without a newline is still taken: `end` becomes the size, and `start` then
        // passes it and stops the loop.
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        // The split is at the first `=`, so a value may itself contain one. Lines without `=` are
        // passed over, and a repeated name keeps its last value.
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return values;
}

// Reads the counters off the main window's labels, under the same names the command line prints,
// so the two maps can be compared key by key. The form must have a QLabel with each of these
// object names, because the findChild result is used directly.
std::map<std::string, std::string> WindowCounters(TMainForm& form) {
    const std::pair<const char*, const char*> labels[] = {
        {"CopyListCount", "Label3"},   {"ScanCount", "Label8"},       {"CopyCount", "Label10"},
        {"NotCopiedCount", "Label13"}, {"OutOfSizeCount", "Label16"}, {"ErrorSizeCount", "Label18"},
        {"SkipCount", "Label6"}};
    std::map<std::string, std::string> values;
    for (const auto& [name, label] : labels)
        values[name] = form.findChild<QLabel*>(QString::fromLatin1(label))->text().toStdString();
    return values;
}

// Joins the two running numbers of an INI file into one comparable string, such as
// "DestFolderNumber=7;RenameNumber=5;" for the starting settings. The whole files can't be
// compared, since the window's INI also holds its folder paths.
std::string ScalarKeys(const std::string& ini) {
    std::string text;
    for (const char* key : {"DestFolderNumber", "RenameNumber"})
        text +=
            std::string(key) + "=" + shared::ReadProfileString(ini, "Parameters", key, "") + ";";
    return text;
}

// top.jpg lies in the source folder itself: the window tells so when the job has ended.
void SourceOwnFilesTold(QMessageBox* box) {
    EXPECT_EQ(box->objectName(), QStringLiteral("SourceOwnFiles"));
    guitest::ClickMessageBoxButton(box, QMessageBox::Ok);
}

} // namespace

TEST(EndToEnd, WindowJobMatchesTheCommandLineAndASecondJobCopiesNothing) {
    const std::string cli = std::string(PROJECT_BINARY_DIR) + "/copier/cli/mirvane-cli";
    // Without the command line program there is nothing to compare with, so the test is skipped,
    // not failed.
    if (!testsupport::Exists(cli))
        GTEST_SKIP() << "mirvane-cli is not built";

    TempFolder folder;
    const std::string source = folder / "source";
    // Images in several folders and depths, duplicates across folders, a small image, an
    // oversized one, a non-image, excluded and extension-less names, awkward names.
    for (int i = 0; i < 9; ++i)
        guitest::WriteJpeg(source + "/set" + std::to_string(i % 3) + "/deep/p" + std::to_string(i) +
                               ".jpg",
                           200 + 10 * i, 210, i);
    guitest::WriteJpeg(source + "/set0/small.JPG", 150, 300, 40);
    guitest::WriteJpeg(source + "/set1/wide.jpg", 2600, 220, 41);
    guitest::WriteJpeg(source + "/set2/a&b.jpg", 230, 230, 42);
    // copy_file does not create folders; set1 and set2 are already there from the images written
    // above.
    std::filesystem::copy_file(source + "/set0/deep/p0.jpg", source + "/set2/copy of p0.jpg");
    std::filesystem::copy_file(guitest::Fixture("gif-320x240.gif"), source + "/set1/anim.gif");
    // The same GIF bytes under two extensions, so only the name tells these two files apart.
    std::filesystem::copy_file(guitest::Fixture("gif-320x240.gif"), source + "/set1/anim.zip");
    WriteFile(source + "/set1/notes.txt", "text");
    WriteFile(source + "/set1/README", "no extension");
    WriteFile(source + "/top.jpg", "files directly in the source folder are not collected");

    // Both INI files start from this text, so a difference in the results comes from the program
    // that ran, not from its settings.
    const std::string settings = "[Parameters]\r\nCopyFilesInFolder=3\r\nUnderMakedFolder=1\r\n"
                                 "RenameNumber=5\r\nRenumberDigit=6\r\nDestFolderNumber=7\r\n";
    const std::string cliIni = folder / "cli.INI";
    const std::string cliDest = folder / "cli-dest";
    const std::string cliList = folder / "cli.FLS";
    WriteFile(cliIni, settings);
    testsupport::MakeFolders(cliDest);
    const testsupport::ProgramRun run =
        testsupport::RunProgram(cli, {"copy", "--ini", cliIni, "--save", cliList, source, cliDest});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string& output = run.out;

    int firstCopied = 0;
    int firstSkipped = 0;
    // The window gets its own INI, destination and list, and shares only the source with the
    // command line run. Its folders come from the INI, where the command line took them as
    // arguments.
    const std::string guiIni = folder / "gui.INI";
    const std::string guiDest = folder / "gui-dest";
    // Given without an extension: the list is later read back as "gui.FLS", so the save must add
    // it.
    const std::string guiList = folder / "gui";
    WriteFile(guiIni, settings + "CopyFromDir=" + source + "\r\nCopyToDir=" + guiDest + "\r\n");
    testsupport::MakeFolders(guiDest);
    {
        TMainForm form(TMainForm::Options{guiIni, {}});
        form.show();
        // The script must exist before C1Click, which returns only after its modal dialogs are
        // closed; the script's timer answers them meanwhile, in the order listed.
        ModalScript script;
        script
            .Then<QMessageBox>(
                [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::Yes); })
            .Then<TFormCopySettingDlg>(
                [](TFormCopySettingDlg* dialog) { dialog->StartButton()->click(); })
            .Then<QFileDialog>(
                [&](QFileDialog* d) { guitest::ChooseFile(d, QString::fromStdString(guiList)); })
            .Then<QMessageBox>(SourceOwnFilesTold);
        form.C1Click();
        ASSERT_TRUE(script.Done());
        EXPECT_TRUE(script.Unexpected().isEmpty());

        EXPECT_EQ(guitest::DescribeTree(guiDest), guitest::DescribeTree(cliDest));
        // Two empty trees would also be equal, so the comparison above needs this check.
        EXPECT_FALSE(guitest::DescribeTree(guiDest).empty());
        std::map<std::string, std::string> expected = Counters(output);
        std::map<std::string, std::string> shown = WindowCounters(form);
        // A counter missing from the command line's output reads as an empty string here and fails
        // the comparison. Extra lines in that output are ignored.
        for (const auto& [name, value] : shown)
            EXPECT_EQ(value, expected[name]) << name;
        // Matching zeros would prove little, so the source must yield both copied and skipped
        // files.
        EXPECT_NE(shown["CopyCount"], "0");
        EXPECT_NE(shown["SkipCount"], "0");
        firstCopied = std::stoi(shown["CopyCount"]);
        firstSkipped = std::stoi(shown["SkipCount"]);
        EXPECT_EQ(ReadFile(guiList + ".FLS"), ReadFile(cliList));
        // Read while the form still exists, so the numbers must be in the INI by the end of the
        // job, not only once the window is destroyed.
        EXPECT_EQ(ScalarKeys(guiIni), ScalarKeys(cliIni));
    }

    // A fresh program with the saved list: nothing is new any more.
    const std::vector<std::string> treeAfterFirst = guitest::DescribeTree(guiDest);
    // Starts from the INI the first job left behind, with the first form already destroyed.
    TMainForm form(TMainForm::Options{guiIni, {}});
    form.show();
    ModalScript script;
    // One script serves both commands: the first file dialog belongs to N3Click, the rest to
    // C1Click. The save dialog is cancelled, so the list file is not rewritten from it.
    script
        .Then<QFileDialog>([&](QFileDialog* d) {
            guitest::ChooseFile(d, QString::fromStdString(guiList + ".FLS"));
        })
        .Then<TFormCopySettingDlg>(
            [](TFormCopySettingDlg* dialog) { dialog->StartButton()->click(); })
        .Then<QFileDialog>([](QFileDialog* d) { guitest::CancelDialog(d); })
        .Then<QMessageBox>(SourceOwnFilesTold);
    form.N3Click();
    // Taken before the copy starts, so it shows the entries that came from the file alone.
    const QString loaded = form.findChild<QLabel*>("Label3")->text();
    form.C1Click(); // the list is loaded: no question
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(form.findChild<QLabel*>("Label10")->text(), "0");
    EXPECT_EQ(loaded, QString::number(firstCopied));
    // Files copied the first time now count as skipped too: 10 copied and 2 skipped would give 12
    // here.
    EXPECT_EQ(form.findChild<QLabel*>("Label6")->text(),
              QString::number(firstCopied + firstSkipped));
    EXPECT_EQ(form.findChild<QLabel*>("Label3")->text(), loaded);
    // The tree description also lists folders, so even a new empty destination folder would fail
    // this.
    EXPECT_EQ(guitest::DescribeTree(guiDest), treeAfterFirst);
}
