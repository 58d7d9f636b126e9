// What Mirvane sets on its QApplication before the first window: the names the desktop knows it
// by, its icon, the fonts its windows ask for, and its own and Qt's texts in the user's language.
#pragma once

namespace copier::gui {

// Call once, after the QApplication is made. No application display name is set: window
// systems append it to every window's caption (" — Mirvane"), and each caption must read
// exactly as the window gives it.
void SetUpApplication();

} // namespace copier::gui
