// The support every GUI test leans on: scripted answers reach the right windows in order, a
// window nobody expected fails the test instead of hanging it, and the tests run on a config
// folder of their own.
#include "tests/shared_gui/modal_script.h"
#include "tests/shared_gui/window_driving.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using guitest::ModalScript;

namespace {

// exec() runs an event loop of its own, in which the script's timer fires and answers the box; the
// return value is the button that was clicked.
int AskQuestion(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Test"), text,
                    QMessageBox::Yes | QMessageBox::No);
    return box.exec();
}

int ShowDialog() {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Settings"));
    return dialog.exec();
}

TEST(ModalScriptTest, AnswersReachTheWindowsInTheOrderWritten) {
    ModalScript script;
    guitest::SeenMessage first;
    // Steps are only queued here; each runs later, when Poll() finds a visible modal window that
    // inherits the class of the next step.
    script.Then<QMessageBox>(guitest::ReadMessage(first))
        .Then<QDialog>([](QDialog* dialog) { dialog->accept(); })
        .Then<QMessageBox>(
            [](QMessageBox* box) { guitest::ClickMessageBoxButton(box, QMessageBox::No); });
    EXPECT_EQ(AskQuestion(QStringLiteral("first")), QMessageBox::Yes); // its first button
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(first.text, QStringLiteral("first"));
    EXPECT_EQ(script.Answered(), 1u);
    EXPECT_EQ(ShowDialog(), QDialog::Accepted);
    EXPECT_FALSE(script.Done());
    EXPECT_EQ(AskQuestion(QStringLiteral("second")), QMessageBox::No);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Unexpected().isEmpty());
}

TEST(ModalScriptTest, AWindowNoAnswerWaitsForFailsTheTestAndIsClosed) {
    ModalScript script;
    int result = -1;
    // Nothing scripted at all.
    EXPECT_NONFATAL_FAILURE(result = ShowDialog(), "unexpected modal window QDialog \"Settings\"");
    // Dismiss() rejects a dialog that no step waits for, so exec() returns Rejected.
    EXPECT_EQ(result, QDialog::Rejected);
    // A dialog where a message box was expected: the message box answer stays unused.
    script.Then<QMessageBox>([](QMessageBox* box) { box->accept(); });
    // A QDialog does not inherit QMessageBox, so the step is not used up: next_ stays at 0 of 1
    // and Done() stays false.
    EXPECT_NONFATAL_FAILURE(result = ShowDialog(), "unexpected modal window QDialog");
    EXPECT_FALSE(script.Done());
    EXPECT_EQ(script.Unexpected(),
              QStringList({QStringLiteral("QDialog"), QStringLiteral("QDialog")}));
}

TEST(ModalScriptTest, AnAnswerThatLeavesItsWindowOpenFailsTheTest) {
    ModalScript script;
    script.Then<QDialog>([](QDialog*) {});
    int result = -1;
    // The empty answer leaves the dialog open, so this takes a little over five seconds, until
    // Poll() passes kAnswerLimitMilliseconds and dismisses it.
    EXPECT_NONFATAL_FAILURE(result = ShowDialog(), "stayed open after its answer");
    EXPECT_EQ(result, QDialog::Rejected);
    // A step counts as answered once its answer is called, even if the window stayed open.
    EXPECT_TRUE(script.Done());
}

TEST(ModalScriptTest, TheNewestScriptAnswersWhileItLives) {
    ModalScript outer;
    bool outerAnswered = false;
    outer.Then<QDialog>([&](QDialog* dialog) {
        outerAnswered = true;
        dialog->accept();
    });
    {
        // Being last in the list of live scripts, this one alone answers; the outer script's
        // Poll() returns at once until the block ends and the inner one is destroyed.
        ModalScript inner;
        inner.Then<QDialog>([](QDialog* dialog) { dialog->reject(); });
        EXPECT_EQ(ShowDialog(), QDialog::Rejected);
        EXPECT_TRUE(inner.Done());
    }
    EXPECT_FALSE(outerAnswered);
    EXPECT_EQ(ShowDialog(), QDialog::Accepted);
    EXPECT_TRUE(outer.Done());
}

TEST(GuiTestSetupTest, QtsConfigFolderIsTheTestProgramsOwn) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    EXPECT_TRUE(QDir(config).exists());
    EXPECT_FALSE(config.startsWith(QDir::homePath() + QStringLiteral("/.config")));
    // GenericConfigLocation follows XDG_CONFIG_HOME on Linux, so this shows that Qt itself uses
    // the folder, not just that the variable is set.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), config);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
}

} // namespace
