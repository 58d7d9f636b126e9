// Keeping windows on the screens: a stored or computed place that lies off every screen (a
// screen unplugged since, a smaller screen, a larger scale factor) is moved so that the whole
// window can be seen and reached.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace shared::gui {

// A window's outer rectangle fitted to the screens' available areas (the first is the primary
// screen). A rectangle that lies wholly inside one area is kept as it is. Otherwise it goes to
// the area it overlaps most, or the primary one when it overlaps none: its size is kept where it
// fits and cut to the area where it does not, and it is moved the least distance that brings it
// wholly inside. Without any area the rectangle is kept.
QRect FitOuterRect(const QRect& outer, const QList<QRect>& areas);

// The available areas of the screens, the primary one first.
QList<QRect> ScreenAreas();

// Fits a top-level window's outer frame to the screens by the rule above, resizing it only
// where it is larger than the screen. `frameExtra` is what the frame adds to the client size
// when the window system has not reported it yet.
void FitWindowToScreens(QWidget* window, const QSize& frameExtra = QSize(0, 0));

// Fits the window again each time it is shown, once the window system has given it its frame,
// which a window placed before it was first shown could only estimate.
void RefitWhenShown(QWidget* window);

} // namespace shared::gui
