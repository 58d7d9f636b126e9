// Answers the modal windows a command opens, written down before the command runs: the next modal
// window that shows (a message box, one of the programs' own dialogs, a Qt file dialog) gets the
// next answer. A modal window no answer waits for fails the test and is closed, so a test never
// hangs on a dialog it did not expect.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <vector>

class QMessageBox;

namespace guitest {

// The answers, in order. Each step names the window class it expects and what to do with it;
// the answer must close the window. The script watches while it lives; when scripts are made
// inside one another (a command run from inside a job's message pump), the newest one answers.
class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    template <typename T> ModalScript& Then(std::function<void(T*)> answer) {
        steps_.push_back({T::staticMetaObject.className(),
                          [answer](QWidget* widget) { answer(qobject_cast<T*>(widget)); }});
        return *this;
    }

    // Every step has been answered.
    bool Done() const { return next_ == steps_.size(); }
    std::size_t Answered() const { return next_; }
    // Class names of modal windows that showed up with no step waiting for them.
    const QStringList& Unexpected() const { return unexpected_; }

    // True while some script watches.
    static bool AnyWatching();

private:
    struct Step {
        const char* className;
        std::function<void(QWidget*)> answer;
    };
    void Poll();

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QStringList unexpected_;
    QPointer<QWidget> answering_;
    QElapsedTimer answeredAt_;
    QTimer timer_;
};

// For the whole test program: a modal window that stays open with no script watching fails the
// test and is closed, instead of waiting for a click that never comes. The application set-up
// starts it.
void FailUnansweredModals();

// What a message box said, filled in by ReadMessage when the box shows.
struct SeenMessage {
    bool shown = false;
    QString text;
};

// An answer that records the box's text in `seen` and closes it with its first button.
std::function<void(QMessageBox*)> ReadMessage(SeenMessage& seen);

// Clicks the message box button of that role (a QMessageBox::StandardButton).
void ClickMessageBoxButton(QWidget* messageBox, int standardButton);
// Chooses `path` in a file dialog and accepts it.
void ChooseFile(QWidget* fileDialog, const QString& path);
// Cancels a dialog.
void CancelDialog(QWidget* dialog);

} // namespace guitest
