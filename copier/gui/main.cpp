// Mirvane, the duplicate-free copier: the window program's entry.
#include "copier/gui/application_setup.h"
#include "copier/gui/main_form.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

// Sets up the application before building the main form, then runs the event loop; a standard
// exception that reaches here ends in a message box.
int main(int argc, char* argv[]) {
    // Constructed outside the try block so it still exists when the handler opens its message box,
    // which needs a live QApplication.
    QApplication application(argc, argv);
    try {
        copier::gui::SetUpApplication();
        copier::gui::TMainForm mainForm;
        mainForm.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Mirvane"), QString::fromUtf8(error.what()));
        return 0;
    }
}
