// Ondrel: the window program that writes HTML list pages of a folder's images.
#include "lister/gui/main_form.h"
#include "shared/gui/window_look.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setDesktopFileName(QStringLiteral("ondrel"));
    shared::gui::InstallFontSubstitutes();
    // Qt's own texts (message box buttons, standard dialogs) in the user's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    try {
        lister::gui::TMainForm mainForm;
        mainForm.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        // Nothing of the user's is lost at this point: settings are written only by the dialog
        // and the window's place only on a close that has already run.
        QMessageBox::critical(nullptr, QStringLiteral("Ondrel"),
                              QString::fromLocal8Bit(error.what()));
        return 0;
    }
}
