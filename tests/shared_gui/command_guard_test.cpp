// How both windows run their commands: a failure is shown over the window and the window carries
// on; running out of memory is shown the window's own way; a job marks the window busy and locks
// what it must, and both are undone however the job ends.
#include "shared/gui/command_guard.h"
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/window_driving.h"

#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using guitest::ModalScript;
using shared::gui::CommandGuard;

namespace {

struct ShownBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

std::function<void(QMessageBox*)> ReadBox(ShownBox& seen) {
    return [&seen](QMessageBox* box) {
        seen = {true, box->windowTitle(), box->text(), box->icon()};
        box->accept();
    };
}

class CommandGuardTest : public ::testing::Test {
protected:
    CommandGuardTest() { window.setWindowTitle(QStringLiteral("Window")); }
    QWidget window;
};

TEST_F(CommandGuardTest, AFailureIsShownOverTheWindowWithItsFileNameDecodedAndTheWindowCarriesOn) {
    CommandGuard guard(&window);
    ShownBox box;
    ModalScript script;
    script.Then<QMessageBox>(ReadBox(box));
    // The file system's names are bytes; a message naming one is shown as the windows show names.
    guard.Run([] { throw std::runtime_error("cannot open /pics/\xE5\x86\x99\xE7\x9C\x9F.jpg"); });
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Window"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.text, QStringLiteral("cannot open /pics/写真.jpg"));

    bool ranAfter = false;
    guard.Run([&] { ranAfter = true; });
    EXPECT_TRUE(ranAfter);
    EXPECT_TRUE(script.Unexpected().isEmpty());
}

TEST_F(CommandGuardTest, RunningOutOfMemoryIsShownTheWindowsOwnWayOrElseLikeAnyFailure) {
    {
        int allocationReports = 0;
        CommandGuard guard(&window, [&] { ++allocationReports; });
        ModalScript nothingElseOpens;
        guard.Run([] { throw std::bad_alloc(); });
        EXPECT_EQ(allocationReports, 1);
        EXPECT_TRUE(nothingElseOpens.Unexpected().isEmpty());
        // Other failures still get the error box.
        ShownBox box;
        nothingElseOpens.Then<QMessageBox>(ReadBox(box));
        guard.Run([] { throw std::runtime_error("disk full"); });
        EXPECT_EQ(allocationReports, 1);
        EXPECT_EQ(box.text, QStringLiteral("disk full"));
    }
    {
        CommandGuard guard(&window);
        ShownBox box;
        ModalScript script;
        script.Then<QMessageBox>(ReadBox(box));
        guard.Run([] { throw std::bad_alloc(); });
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.text, QString::fromLatin1(std::bad_alloc().what()));
    }
}

TEST_F(CommandGuardTest, AJobMarksTheWindowBusyAndLocksUntilItEndsHoweverItEnds) {
    CommandGuard guard(&window, [] {});
    std::vector<bool> lockCalls;
    bool busyInside = false;
    guard.Run([&] {
        CommandGuard::Job job(guard, [&](bool locked) { lockCalls.push_back(locked); });
        busyInside = guard.Busy();
    });
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(guard.Busy());
    EXPECT_EQ(lockCalls, (std::vector<bool>{true, false}));

    // A job left by an exception: shown, and the window is free again.
    lockCalls.clear();
    guard.Run([&] {
        CommandGuard::Job job(guard, [&](bool locked) { lockCalls.push_back(locked); });
        throw std::bad_alloc();
    });
    EXPECT_FALSE(guard.Busy());
    EXPECT_EQ(lockCalls, (std::vector<bool>{true, false}));

    // A job inside another leaves the window busy with the outer one.
    {
        CommandGuard::Job outer(guard);
        { CommandGuard::Job inner(guard); }
        EXPECT_TRUE(guard.Busy());
    }
    EXPECT_FALSE(guard.Busy());
}

} // namespace
