// The window fonts of Mirvane. The windows name the classic Japanese fonts ("ＭＳ Ｐゴシック" and
// friends); those names are mapped onto the IPA fonts, which are metric look-alikes, so the
// layouts keep their widths and every Japanese text renders.
#pragma once

#include <QFont>

namespace copier::gui {

// Registers the font name substitutions once per process. Safe to call again.
void RegisterFontSubstitutions();

// "ＭＳ Ｐゴシック" at 12 pixels: the font of every window and dialog.
QFont WindowFont();
// "ＭＳ ゴシック" at 12 pixels: the fixed-pitch font of the dialog's number fields.
QFont FixedPitchFont();
// A font by family, pixel size and weight.
QFont PixelFont(const QString& family, int pixelSize, bool bold);

} // namespace copier::gui
