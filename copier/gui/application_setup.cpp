#include "copier/gui/application_setup.h"

#include "shared/gui/window_look.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace copier::gui {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("mirvane"));
    QApplication::setDesktopFileName(QStringLiteral("mirvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/mirvane/mirvane.png")));
    shared::gui::InstallFontSubstitutes();

    // Qt's own texts (Yes/No, the file dialogs) in the user's language.
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}

} // namespace copier::gui
