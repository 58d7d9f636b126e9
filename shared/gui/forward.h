// The shared window pieces by name only, for headers that hold pointers to them.
#pragma once

namespace shared::gui {
class TCGauge;
class TDirectoryListBox;
class TDriveComboBox;
class TStatusBar;
} // namespace shared::gui
