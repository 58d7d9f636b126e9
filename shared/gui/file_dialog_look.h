// The file dialogs of both programs: Qt's own dialog, made wide enough that its detail view
// shows the date, size and type columns whole, and whose name-completion popup goes away with
// the dialog instead of staying over the window after Enter.
#pragma once

class QFileDialog;

namespace shared::gui {

// Call once after making the dialog, before it is first shown.
void SetUpFileDialog(QFileDialog* dialog);

} // namespace shared::gui
