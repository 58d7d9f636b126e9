// Small helpers for driving the real windows: bringing one to the front, acting from inside a
// job's message pump, recording what is handed to the desktop, and QString in failure messages.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <ostream>

// QString in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace guitest {

// Activates a top-level window and waits until it is the active one, as it must be for its
// shortcuts to work.
bool Activate(QWidget* window);

// Runs `action` the first time the application handles its pending events, which for a job is
// inside its message pump at its first folder entry.
void AtNextEvents(std::function<void()> action);

// Records the URLs handed to the desktop (QDesktopServices::setUrlHandler's receiver).
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

} // namespace guitest
