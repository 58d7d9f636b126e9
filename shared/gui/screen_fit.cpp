/*
 * Moves a window, and shrinks it where it must, so that its outer frame lies within one screen's
 * available area. FitWindowToScreens measures the frame, has FitOuterRect work out the place from
 * what ScreenAreas lists, and applies the result to the widget. RefitWhenShown attaches an event
 * filter that repeats this after each show.
 */
#include "shared/gui/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace shared::gui {

namespace {

qint64 OverlapArea(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<qint64>(common.width()) * common.height();
}

// The start of a span of `length` moved the least distance to lie within [low, low + room).
int FitSpan(int start, int length, int low, int room) {
    // The length must not exceed the room, or the clamp's bounds would cross; FitOuterRect cuts
    // the size first. A span of 400 starting at 1800 in an area from 0 to 1920 is clamped to [0,
    // 1520] and so starts at 1520.
    return std::clamp(start, low, low + room - length);
}

// Fits its window once the event loop has turned after each show, when the frame is known.
class RefitOnShow : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            // The window is the timer's context, so the pending call is dropped if the window is
            // destroyed first.
            QTimer::singleShot(0, window, [window] { FitWindowToScreens(window); });
        }
        return false;
    }
};

} // namespace

QRect FitOuterRect(const QRect& outer, const QList<QRect>& areas) {
    if (areas.isEmpty())
        return outer;
    for (const QRect& area : areas)
        if (area.contains(outer))
            return outer;
    QRect target = areas.front();
    qint64 best = 0;
    for (const QRect& area : areas) {
        const qint64 overlap = OverlapArea(outer, area);
        // Being strict, this gives a tie to the earlier area, and no overlap leaves the first area
        // chosen.
        if (overlap > best) {
            best = overlap;
            target = area;
        }
    }
    const QSize size = outer.size().boundedTo(target.size());
    const int left = FitSpan(outer.left(), size.width(), target.left(), target.width());
    const int top = FitSpan(outer.top(), size.height(), target.top(), target.height());
    return {QPoint(left, top), size};
}

QList<QRect> ScreenAreas() {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            areas << screen->availableGeometry();
    return areas;
}

void FitWindowToScreens(QWidget* window, const QSize& frameExtra) {
    QRect outer = window->frameGeometry();
    QSize extra = outer.size() - window->size();
    if (extra.isNull() && !frameExtra.isNull()) {
        extra = frameExtra;
        outer.setSize(window->size() + extra);
    }
    const QRect fitted = FitOuterRect(outer, ScreenAreas());
    if (fitted == outer)
        return;
    // resize() takes the size without the frame, so the frame's share comes off; move() places the
    // frame's corner.
    if (fitted.size() != outer.size())
        window->resize(fitted.size() - extra);
    window->move(fitted.topLeft());
}

void RefitWhenShown(QWidget* window) {
    constexpr char kMark[] = "shared_gui_refit_when_shown";
    if (window->property(kMark).toBool())
        return;
    // The mark keeps a second call from adding another filter. The filter is the window's child
    // and is deleted with it.
    window->setProperty(kMark, true);
    window->installEventFilter(new RefitOnShow(window));
}

} // namespace shared::gui
