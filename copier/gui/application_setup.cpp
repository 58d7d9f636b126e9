#include "copier/gui/application_setup.h"

#include "shared/gui/ui_language.h"
#include "shared/gui/window_look.h"

#include <QApplication>
#include <QIcon>

namespace copier::gui {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("mirvane"));
    QApplication::setDesktopFileName(QStringLiteral("mirvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/mirvane/mirvane.png")));
    shared::gui::InstallFontSubstitutes();
    // The windows' texts, and Qt's own (Yes/No, the file dialogs), in the user's language.
    shared::gui::InstallTranslations(QStringLiteral("mirvane"), shared::gui::SystemUiLanguage());
}

} // namespace copier::gui
