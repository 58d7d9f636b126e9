/*
 * Brings a window to the front, and queues work for the event loop with a zero-length timer.
 */
#include "tests/shared_gui/window_driving.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace guitest {

bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void AtNextEvents(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

} // namespace guitest
