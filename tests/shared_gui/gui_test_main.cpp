// The start of every GUI test program: one QApplication for all its tests, on the platform the
// environment names (offscreen unless told otherwise), with a config folder of its own and a
// watch that fails a test left facing a modal window nobody answers, in a Japanese locale.
#include "shared/gui/window_look.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Listing the tests (CTest's discovery) runs without the test environment: default to the
    // offscreen platform so that no display is ever needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps the file dialogs' history in the config folder, and a window with no INI named
    // would look for its INI there: give the tests one of their own so that they never touch
    // the user's.
    const testsupport::TempFolder configFolder;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configFolder.Path()));
    // The windows speak Japanese, as the tests expect, whatever the machine's locale: the user's
    // language list names Japanese first. Tests of the English texts install them themselves.
    qputenv("LANGUAGE", "ja_JP");
    // Qt's own file dialogs, the ones tests can fill in, whatever the desktop offers.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    shared::gui::InstallFontSubstitutes();
    guitest::FailUnansweredModals();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
