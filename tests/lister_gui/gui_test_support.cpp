/*
 * Lets a test answer a modal window that blocks the calling code: a 5 ms timer goes on firing
 * inside the window's own event loop and runs the answer from there. The poll timers are recorded
 * in one process-wide list, so StopAnswering can delete those still waiting. AnswerNextMessageBox
 * is built on AnswerNextModal; the other helpers stand alone.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace guitest {

namespace {
QList<QPointer<QTimer>>& Watches() {
    static QList<QPointer<QTimer>> watches;
    return watches;
}
} // namespace

void StopAnswering() {
    // A timer that has already answered and been deleted reads as null here, and deleting null
    // does nothing.
    for (const QPointer<QTimer>& watch : Watches())
        delete watch.data();
    Watches().clear();
}

bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

QTimer* AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer(qApp);
    auto pending = std::make_shared<std::function<void(QWidget*)>>(std::move(answer));
    QObject::connect(poll, &QTimer::timeout, poll, [poll, pending] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        // Stopped before the answer runs, because the answer may spin an event loop in which
        // another tick would answer twice. The timer is deleted later since it is still emitting
        // its signal.
        poll->stop();
        poll->deleteLater();
        (*pending)(modal);
    });
    poll->start(5);
    Watches().append(poll);
    return poll;
}

QTimer* AnswerNextMessageBox(SeenMessage& seen) {
    // `seen` is held by reference and must outlive the watch.
    return AnswerNextModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        seen.shown = true;
        seen.text = box != nullptr ? box->text() : QStringLiteral("<not a message box>");
        if (box != nullptr && !box->buttons().isEmpty())
            box->buttons().front()->click();
        else
            modal->close();
    });
}

void AtNextEvents(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

void MakeJpeg(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 128));
    if (!image.save(QString::fromStdString(path), "JPG", 90))
        throw std::runtime_error("cannot write " + path);
}

std::string Fixture(const std::string& name) {
    return std::string(FIXTURE_DIR) + "/" + name;
}

int CountOf(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

} // namespace guitest
