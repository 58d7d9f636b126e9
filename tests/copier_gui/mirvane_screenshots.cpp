// Makes the documentation screenshots of Mirvane's windows: the main window after a copy job
// over the sample collection, and the copy settings dialog. Runs on any Qt platform (offscreen
// in scripts/screenshots-mirvane.sh); everything it writes besides the pictures goes to a
// temporary folder, and the user's own settings are never read or written.
//
//   mirvane_screenshots [--english] SAMPLES_FOLDER OUTPUT_FOLDER
//
// With --english the windows speak English and the pictures are named *-en.png.
#include "copier/gui/about_dlg.h"
#include "copier/gui/application_setup.h"
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/main_form.h"
#include "shared/gui/ui_language.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <filesystem>

namespace {

// Answers each modal dialog as it shows: Yes to the question, the start button of the settings
// dialog, and the save dialog with `savePath`.
void AnswerDialogs(const QString& savePath) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [savePath] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes
                                                                  : QMessageBox::Ok)
                ->click();
        } else if (auto* settings = qobject_cast<copier::gui::TFormCopySettingDlg*>(modal)) {
            settings->StartButton()->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(savePath);
            static_cast<QDialog*>(files)->accept();
        }
    });
    timer->start();
}

bool Save(QWidget* window, const QString& path) {
    const bool saved = window->grab().save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir work;
    // Qt keeps its file dialog history in the config folder; keep it out of the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.path() + "/config"));
    QApplication application(argc, argv);
    const bool english = argc > 1 && QByteArray(argv[1]) == "--english";
    if (english) {
        --argc;
        ++argv;
    }
    if (argc != 3 || !work.isValid()) {
        std::fprintf(stderr,
                     "usage: mirvane_screenshots [--english] SAMPLES_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    copier::gui::SetUpApplication();
    // The pictures' language is the one asked for, not the machine's.
    shared::gui::InstallTranslations(QStringLiteral("mirvane"),
                                     english ? shared::gui::UiLanguage::English
                                             : shared::gui::UiLanguage::Japanese);
    const QString suffix = english ? QStringLiteral("-en.png") : QStringLiteral(".png");
    namespace fs = std::filesystem;
    const fs::path root = QFile::encodeName(work.path()).toStdString();
    const fs::path source = root / "collection";
    const fs::path dest = root / "numbered";
    fs::create_directories(source);
    fs::create_directories(dest);
    fs::copy(QFile::encodeName(QString::fromLocal8Bit(argv[1])).toStdString(), source,
             fs::copy_options::recursive);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(output);

    const std::string ini = (root / "mirvane.INI").string();
    std::FILE* file = std::fopen(ini.c_str(), "wb");
    if (file == nullptr)
        return 1;
    std::fprintf(file,
                 "[Parameters]\r\nCopyFromDir=%s\r\nCopyToDir=%s\r\nUnderMakedFolder=1\r\n"
                 "FlagRenameNumber=0\r\nCopyFilesInFolder=3\r\n",
                 source.c_str(), dest.c_str());
    std::fclose(file);

    copier::gui::TMainForm form(copier::gui::TMainForm::Options{ini, {}});
    form.show();
    AnswerDialogs(QFile::decodeName((root / "CopyList.FLS").c_str()));
    form.C1Click();
    QCoreApplication::processEvents();
    bool ok = Save(&form, output + "/mirvane-main" + suffix);

    copier::gui::TFormCopySettingDlg dialog(&form, form.Job().Settings(), form.Profile());
    dialog.show();
    QCoreApplication::processEvents();
    ok = Save(&dialog, output + "/mirvane-settings" + suffix) && ok;
    dialog.reject();

    copier::gui::TFormAboutDlg about(&form);
    about.show();
    QCoreApplication::processEvents();
    ok = Save(&about, output + "/mirvane-about" + suffix) && ok;
    about.reject();
    return ok ? 0 : 1;
}
