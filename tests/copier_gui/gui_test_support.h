// What the GUI tests share: one QApplication on the offscreen platform for the whole test
// program, a script that answers modal dialogs as they appear, and small collections of images
// made on the spot.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

namespace guitest {

// Answers the modal dialogs a command opens, in order. Each step names the dialog class it
// expects and what to do with it. A modal dialog that no step expects is recorded and rejected,
// so a test never hangs on it. Polls while it lives.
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
    // Class names of modal dialogs that showed up with no step waiting for them.
    const QStringList& Unexpected() const { return unexpected_; }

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

// Records the URLs handed to the desktop (QDesktopServices::setUrlHandler's receiver).
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

// Clicks the message box button of that role.
void ClickMessageBoxButton(QWidget* messageBox, int standardButton);
// Chooses `path` in a file dialog and accepts it.
void ChooseFile(QWidget* fileDialog, const QString& path);
// Cancels a file dialog.
void CancelDialog(QWidget* dialog);

// A JPEG of the given size whose pixels depend on `seed`, so different seeds give different
// files and equal seeds equal ones.
void WriteJpeg(const std::string& path, int width, int height, int seed);

// Path of a fixture file of this test area.
std::string Fixture(const std::string& name);

// The file tree below `root`: "relative/path<TAB>size<TAB>crc" lines sorted, folders as
// "relative/" lines.
std::vector<std::string> DescribeTree(const std::string& root);

} // namespace guitest
