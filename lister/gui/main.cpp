// Ondrel: the window program that writes HTML list pages of a folder's images.
#include "lister/gui/main_form.h"
#include "shared/gui/ui_language.h"
#include "shared/gui/window_look.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setDesktopFileName(QStringLiteral("ondrel"));
    shared::gui::InstallFontSubstitutes();
    // The windows' texts, and Qt's own (message box buttons, standard dialogs), in the user's
    // language.
    shared::gui::InstallTranslations(QStringLiteral("ondrel"), shared::gui::SystemUiLanguage());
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
