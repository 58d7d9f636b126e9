// Makes the README's pictures of Ondrel's windows on whatever platform Qt is given (offscreen
// works): the settings dialog with a hint in its status line, and the main window in the middle
// of a job with reduced images, its preview showing the reduced image just made.
//
//   ondrel_screenshots [--english] OUTPUT_FOLDER IMAGE...
//
// With --english the windows speak English and the pictures are named *-en.png.
// The images are copied into a temporary folder; nothing of the user's is read or written.
#include "lister/gui/main_form.h"
#include "lister/gui/setting_form.h"
#include "shared/gui/ui_language.h"
#include "shared/gui/window_look.h"

#include "shared/gui/folder_list.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The main window that takes its picture once a few reduced images have been shown.
class ShotForm : public lister::gui::TMainForm {
public:
    ShotForm(lister::gui::MainFormSetup setup, QString target, int afterPreviews)
        : TMainForm(std::move(setup)), target_(std::move(target)), afterPreviews_(afterPreviews) {}

    void PreviewChanged(const image::RgbImage& image) override {
        TMainForm::PreviewChanged(image);
        if (++previews_ == afterPreviews_) {
            // At the job's next message pump, when the gauge has moved on for this image.
            QTimer::singleShot(0, this, [this] { saved_ = grab().save(target_); });
        }
    }
    bool Saved() const { return saved_; }

private:
    QString target_;
    int afterPreviews_;
    int previews_ = 0;
    bool saved_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    shared::gui::InstallFontSubstitutes();
    const bool english = argc > 1 && QByteArray(argv[1]) == "--english";
    if (english) {
        shared::gui::InstallTranslations(QStringLiteral("ondrel"),
                                         shared::gui::UiLanguage::English);
        --argc;
        ++argv;
    }
    const QString suffix = english ? QStringLiteral("-en.png") : QStringLiteral(".png");
    if (argc < 3) {
        std::fprintf(stderr, "usage: ondrel_screenshots [--english] OUTPUT_FOLDER IMAGE...\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);

    QTemporaryDir work;
    const QString pics = work.path() + QStringLiteral("/photos/00001");
    QDir().mkpath(pics);
    // Two sub-folders, so the folder list shows closed folders under the open path.
    QDir().mkpath(pics + QStringLiteral("/edited"));
    QDir().mkpath(pics + QStringLiteral("/originals"));
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        QFile::copy(source, pics + QLatin1Char('/') + QFileInfo(source).fileName());
    }
    const QString ini = work.path() + QStringLiteral("/ondrel.INI");
    QFile settings(ini);
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Parameters]\r\nMakeSmallImage=1\r\nMaxPixel=160\r\nMaxColumn=4\r\n"
                   "DisplayFileSize=1\r\nImageInfo=1\r\n");
    settings.close();

    lister::gui::MainFormSetup setup;
    setup.iniFile = QFile::encodeName(ini).toStdString();
    setup.programFolder = QFile::encodeName(work.path()).toStdString();
    setup.startFolder = QFile::encodeName(pics).toStdString();
    setup.openUrl = [](const QUrl&, std::function<void(bool)> answered) { answered(true); };
    ShotForm form(setup, output + QStringLiteral("/ondrel-main") + suffix,
                  std::max(1, (argc - 2) / 2));
    form.show();
    QApplication::processEvents();

    // The idle window: the open path down to the current folder (bold), its closed sub-folders,
    // one of them highlighted by a single click. The highlight is taken back before the job.
    auto* folders =
        form.findChild<shared::gui::TDirectoryListBox*>(QStringLiteral("DirectoryListBox1"));
    folders->setCurrentRow(folders->CurrentFolderRow() + 1);
    QApplication::processEvents();
    if (!form.grab().save(output + QStringLiteral("/ondrel-folders") + suffix))
        return 1;
    folders->setCurrentRow(folders->CurrentFolderRow());

    {
        lister::gui::TSettingForm dialog(form.Settings(), form.Profile(), &form);
        dialog.show();
        QApplication::processEvents();
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        const QPointF at(10, 8);
        QMouseEvent move(QEvent::MouseMove, at, box->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QApplication::processEvents();
        if (!dialog.grab().save(output + QStringLiteral("/ondrel-settings") + suffix))
            return 1;
        dialog.reject();
    }

    form.StartJob();
    if (!form.Saved()) {
        std::fprintf(stderr, "ondrel_screenshots: the job showed too few reduced images\n");
        return 1;
    }
    std::printf("%s/ondrel-main%s\n%s/ondrel-settings%s\n%s/ondrel-folders%s\n", argv[1],
                qPrintable(suffix), argv[1], qPrintable(suffix), argv[1], qPrintable(suffix));
    return 0;
}
