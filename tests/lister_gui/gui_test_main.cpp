// One QApplication for all the window tests of a process, on the platform the environment names
// (offscreen unless told otherwise).
#include "shared/gui/window_look.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Listing the tests (CTest's discovery) runs without the test environment: default to the
    // offscreen platform so that no display is ever needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    shared::gui::InstallFontSubstitutes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
