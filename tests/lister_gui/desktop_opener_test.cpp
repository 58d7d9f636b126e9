// Handing a file to the desktop's opener: its exit status tells whether a program took the file,
// an opener still running after the answer time has started one, and an answer that comes when
// its window has gone is dropped. Stand-in openers are small shell scripts.
#include "lister/gui/desktop_opener.h"
#include "tests/support/temp_folder.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

using lister::gui::DesktopOpenRequest;
using lister::gui::OpenWithDesktop;

namespace {

class DesktopOpenerTest : public ::testing::Test {
protected:
    // An executable script that runs `body`, leaves a mark that it has ended and exits with
    // `status`.
    QString Opener(const std::string& name, const std::string& body, int status = 0) {
        const std::string path = temp / name;
        testsupport::WriteFile(path, "#!/bin/sh\n" + body + "\ntouch '" + Ended(name) + "'\nexit " +
                                         std::to_string(status) + "\n");
        chmod(path.c_str(), 0755);
        return QString::fromStdString(path);
    }
    std::string Ended(const std::string& name) { return temp / (name + ".ended"); }

    DesktopOpenRequest Request(const QString& opener) {
        DesktopOpenRequest request;
        request.opener = opener;
        request.file = QString::fromStdString(temp / "the page.html");
        return request;
    }

    testsupport::TempFolder temp;
    QObject context;
};

TEST_F(DesktopOpenerTest, TheOpenersExitStatusSaysWhetherAProgramTookTheFile) {
    const struct {
        const char* name;
        const char* body;
        bool opened;
    } cases[] = {
        {"opens", "exit 0", true},           {"no-program-for-the-type", "exit 3", false},
        {"program-failed", "exit 4", false}, {"refuses", "exit 1", false},
        {"killed", "kill -9 $$", true}, // no answer: nothing to say
    };
    for (const auto& c : cases) {
        std::vector<bool> answers;
        OpenWithDesktop(Request(Opener(c.name, c.body)), &context,
                        [&](bool opened) { answers.push_back(opened); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 5000)) << c.name;
        QTest::qWait(50);
        EXPECT_EQ(answers, std::vector<bool>{c.opened}) << c.name;
    }
}

TEST_F(DesktopOpenerTest, AnOpenerThatCannotBeRunOpensNothing) {
    std::optional<bool> answer;
    OpenWithDesktop(Request(QString::fromStdString(temp / "no-such-opener")), &context,
                    [&](bool opened) { answer = opened; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_EQ(answer, false);
}

TEST_F(DesktopOpenerTest, TheOpenerGetsTheFileAndRunsInTheWorkingFolder) {
    DesktopOpenRequest request = Request(
        Opener("records", "printf '%s\\n%s\\n' \"$1\" \"$(pwd)\" > '" + (temp / "seen") + "'"));
    testsupport::MakeFolders(temp / "bin");
    request.workingFolder = QString::fromStdString(temp / "bin");
    std::optional<bool> answer;
    OpenWithDesktop(request, &context, [&](bool opened) { answer = opened; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_EQ(answer, true);
    EXPECT_EQ(testsupport::ReadFile(temp / "seen"),
              (temp / "the page.html") + "\n" + (temp / "bin") + "\n");
}

TEST_F(DesktopOpenerTest, AnOpenerStillRunningAfterTheAnswerTimeHasStartedAProgram) {
    // Like an opener that waits on the viewer it started, which then ends with a failure.
    DesktopOpenRequest request = Request(Opener("waits", "sleep 1", 3));
    request.answerTime = std::chrono::milliseconds(100);
    std::vector<bool> answers;
    OpenWithDesktop(request, &context, [&](bool opened) { answers.push_back(opened); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 900));
    EXPECT_EQ(answers, std::vector<bool>{true});
    // Its exit status, when it comes, is not a second answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::Exists(Ended("waits")); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(DesktopOpenerTest, NoAnswerReachesAContextThatHasGone) {
    auto gone = std::make_unique<QObject>();
    bool answered = false;
    OpenWithDesktop(Request(Opener("late", "sleep 0.2", 3)), gone.get(),
                    [&](bool) { answered = true; });
    gone.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::Exists(Ended("late")); }, 5000));
    QTest::qWait(100);
    EXPECT_FALSE(answered);
}

} // namespace
