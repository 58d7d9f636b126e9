// Helpers for driving the real windows: answering modal dialogs and message boxes that a command
// opens, running code inside a job's message pump, and making small image files.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>

// QString in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace guitest {

// Ends every watch for modal windows that has not answered yet, so none outlives its test.
void StopAnswering();

// Activates a top-level window and waits until it is the active one, as it must be for its
// shortcuts to work.
bool Activate(QWidget* window);

// Calls `answer` with the first modal window that opens from now on (a message box, a dialog),
// from inside its own event loop. The answer must close it. The watch ends when it has answered;
// delete the returned timer to end it earlier.
QTimer* AnswerNextModal(std::function<void(QWidget*)> answer);

// The text of the next message box, which is then closed with its default button. The result
// is written when the box shows; `shown` tells whether one did.
struct SeenMessage {
    bool shown = false;
    QString text;
};
QTimer* AnswerNextMessageBox(SeenMessage& seen);

// Runs `action` the first time the application handles its pending events, which for a job is
// inside its message pump at its first folder entry.
void AtNextEvents(std::function<void()> action);

// Writes a JPEG (baseline, quality 90) of the size given, filled with a gradient.
void MakeJpeg(const std::string& path, int width, int height);

// The folder of the test fixtures.
std::string Fixture(const std::string& name);

// How many times `needle` occurs in `text`.
int CountOf(const std::string& text, const std::string& needle);

} // namespace guitest
