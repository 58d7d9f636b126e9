// Mirvane, the duplicate-free copier: the window program's entry.
#include "copier/gui/main_form.h"
#include "shared/gui/window_look.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    try {
        QApplication::setApplicationName(QStringLiteral("mirvane"));
        QApplication::setApplicationDisplayName(QStringLiteral("Mirvane"));
        QApplication::setDesktopFileName(QStringLiteral("mirvane"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/mirvane/mirvane.png")));
        shared::gui::InstallFontSubstitutes();

        // Qt's own texts (Yes/No, the file dialogs) in the user's language.
        QTranslator qtTexts;
        if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTexts);

        copier::gui::TMainForm mainForm;
        mainForm.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Mirvane"), QString::fromUtf8(error.what()));
        return 0;
    }
}
