// The whole road through the window: the create command, the dialog closed with "作成開始", the
// job with reduced images and the page of source images. The files written must be those the
// command line writes for the same settings, and the window must show the last image.
#include "lister/gui/picture_view.h"
#include "lister/gui/setting_form.h"
#include "main_form_fixture.h"
#include "shared/gui/cgauge.h"
#include "shared/gui/folder_list.h"
#include "shared/gui/status_bar.h"
#include "shared/number_text.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/suite_fixture.h"
#include "tests/shared_gui/test_images.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>

namespace {

using EndToEndTest = MainFormFixture;

std::map<std::string, std::string> FilesUnder(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string().substr(folder.size())] =
                testsupport::ReadFile(entry.path().string());
    return files;
}

TEST_F(EndToEndTest, CreateCommandWritesWhatTheCommandLineWritesAndShowsTheLastImage) {
    const std::string root = temp / "root";
    const std::string pics = root + "/pics";
    testsupport::MakeFolders(pics);
    guitest::WriteJpeg(pics + "/A.jpg", 320, 240, 1);
    testsupport::WriteFile(pics + "/b.gif",
                           testsupport::ReadFile(guitest::Fixture("gif89a-48x36.gif")));
    guitest::WriteJpeg(pics + "/Cat.JPG", 100, 400, 2);
    testsupport::WriteFile(pics + "/readme.txt", "not an image");
    int64_t when = 1700000000;
    for (const char* name : {"A.jpg", "b.gif", "Cat.JPG", "readme.txt"})
        testsupport::SetModifiedTime(pics + "/" + name, when += 3601);
    const auto sources = FilesUnder(root);

    Open();
    ASSERT_TRUE(Child<shared::gui::TDirectoryListBox>("DirectoryListBox1")->SetDirectory(pics));

    bool answered = false;
    guitest::ModalScript script;
    script.Then<lister::gui::TSettingForm>([&](lister::gui::TSettingForm* dialog) {
        answered = true;
        auto edit = [&](const char* name, const char* text) {
            dialog->findChild<QLineEdit*>(QString::fromLatin1(name))
                ->setText(QString::fromUtf8(text));
        };
        auto click = [&](const char* name) {
            QTest::mouseClick(dialog->findChild<QWidget*>(QString::fromLatin1(name)),
                              Qt::LeftButton);
        };
        edit("Edit2", "64");
        edit("Edit3", "2");
        click("CheckBox1");  // reduced images (the second list is on by default)
        click("CheckBox4");  // file size
        click("CheckBox10"); // file date
        click("CheckBox11"); // and time
        click("CheckBox8");  // image type
        edit("Edit4", "3");
        edit("Edit5", "120");
        click("BitBtn3");
    });
    QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(answered);
    ASSERT_FALSE(form->JobRunning());

    // The page of reduced images with the reduced files one folder up, the page of the source
    // images in the folder itself.
    const auto byWindow = FilesUnder(root);
    for (const char* written : {"/index.html", "/A.jpg", "/b.gif", "/Cat.JPG", "/pics/index.html"})
        EXPECT_EQ(byWindow.count(written), 1u) << written;
    EXPECT_EQ(byWindow.size(), sources.size() + 5);

    // The window shows the last image of the last pass.
    auto* status = Child<shared::gui::TStatusBar>("StatusBar1");
    EXPECT_EQ(status->PanelText(0), QStringLiteral("Cat.JPG"));
    EXPECT_EQ(status->PanelText(1), QStringLiteral("100"));
    EXPECT_EQ(status->PanelText(2), QStringLiteral("400"));
    const auto catSize = static_cast<int64_t>(sources.at("/pics/Cat.JPG").size());
    EXPECT_EQ(status->PanelText(3).toStdString(), shared::GroupThousands(catSize));
    EXPECT_EQ(status->PanelText(4), QString());
    EXPECT_EQ(Child<QLabel>("Panel1")->text(), QStringLiteral("cat.jpg"));
    auto* gauge = Child<shared::gui::TCGauge>("CGauge1");
    EXPECT_EQ(gauge->MaxValue(), 4);
    EXPECT_EQ(gauge->Progress(), 4);
    EXPECT_EQ(gauge->Text(), QStringLiteral("100%"));
    // The preview keeps the last reduced image: 100 x 400 held to 64 pixels.
    EXPECT_EQ(Child<lister::gui::TImage>("Image1")->Picture().size(), QSize(16, 64));

    // The command line with the INI the dialog wrote, on the same folder, after the window's
    // files are taken away again.
    for (const auto& [name, bytes] : byWindow)
        if (sources.count(name) == 0)
            std::filesystem::remove(root + name);
    QProcess cli;
    cli.start(QStringLiteral(PROJECT_BINARY_DIR "/lister/cli/ondrel-cli"),
              {QStringLiteral("--ini"), QString::fromStdString(ini), QString::fromStdString(pics)});
    ASSERT_TRUE(cli.waitForFinished(60000)) << "ondrel-cli did not run";
    ASSERT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const auto byCommandLine = FilesUnder(root);
    ASSERT_EQ(byCommandLine.size(), byWindow.size());
    for (const auto& [name, bytes] : byWindow) {
        ASSERT_EQ(byCommandLine.count(name), 1u) << name;
        EXPECT_TRUE(byCommandLine.at(name) == bytes) << name << " differs";
    }
}

} // namespace
