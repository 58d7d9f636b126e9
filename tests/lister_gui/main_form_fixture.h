// A main window on a temporary INI, program folder and start folder, whose desktop "open"
// action is recorded instead of run, its answer given by the test.
#pragma once

#include "lister/gui/main_form.h"
#include "tests/support/temp_folder.h"

#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class MainFormFixture : public ::testing::Test {
protected:
    MainFormFixture() {
        testsupport::MakeFolders(start);
        testsupport::MakeFolders(program);
    }

    lister::gui::MainFormSetup WindowSetup() {
        lister::gui::MainFormSetup setup;
        setup.iniFile = ini;
        setup.programFolder = program;
        setup.helpFile = program + "/ondrel.TXT";
        setup.startFolder = start;
        setup.openUrl = [this](const QUrl& url, std::function<void(bool)> answered) {
            opened.push_back(url);
            if (answerLater)
                pendingAnswer = std::move(answered);
            else
                answered(openResult);
        };
        return setup;
    }

    // Makes the window and shows it, as the program does.
    lister::gui::TMainForm& Open() {
        form = std::make_unique<lister::gui::TMainForm>(WindowSetup());
        form->show();
        EXPECT_TRUE(WaitExposed());
        EXPECT_TRUE(Activate());
        return *form;
    }

    bool WaitExposed();
    bool Activate();

    template <typename T = QWidget> T* Child(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    testsupport::TempFolder temp;
    std::string ini = temp / "ondrel.INI";
    std::string start = temp / "start";
    std::string program = temp / "bin";
    std::vector<QUrl> opened;
    bool openResult = true;
    // When set, the desktop's answer is held in pendingAnswer for the test to give later.
    bool answerLater = false;
    std::function<void(bool)> pendingAnswer;
    std::unique_ptr<lister::gui::TMainForm> form;
};
