// Hands a file to the desktop's opener (xdg-open) and finds out whether a program took it. The
// opener tells only through its exit status: 0 when a program has the file, not 0 when none
// would take it (3: no program for the file's type; 4: the program chosen failed). That answer
// may take a moment, so it is awaited from the event loop and the window is never held.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace lister::gui {

struct DesktopOpenRequest {
    QString opener = QStringLiteral("xdg-open"); // the program run with the file as its argument
    QString file;
    QString workingFolder; // empty or missing: the program's own
    // Some openers start the program in the foreground and wait for it to end; one still
    // running after this long has evidently started a program, and its exit status, when it
    // comes, is that program's and not an answer.
    std::chrono::milliseconds answerTime{10000};
};

// Starts the opener. `answered` is called once, at once or later from the event loop, with true
// when a program took the file and false when the opener could not be run or none took it; it is
// not called when `context` is gone by then. An opener still running when the application ends
// is left running: ending it could stop the program it is about to start.
void OpenWithDesktop(const DesktopOpenRequest& request, QObject* context,
                     std::function<void(bool opened)> answered);

} // namespace lister::gui
