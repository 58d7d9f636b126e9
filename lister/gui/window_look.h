// What every window of the program shares: its fonts and the centring of dialogs over the main
// window.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace lister::gui {

inline constexpr char kPGothic[] = "ＭＳ Ｐゴシック";
inline constexpr char kGothic[] = "ＭＳ ゴシック";
inline constexpr char kMincho[] = "ＭＳ 明朝";
inline constexpr char kPMincho[] = "ＭＳ Ｐ明朝";

// Where the windows' font names are not installed (anywhere but Windows), Qt is told which
// installed Japanese fonts stand in for them: the IPA fonts have the same shapes and metrics.
void InstallFontSubstitutes();

// A font by family name at a pixel size.
QFont PixelFont(const char* family, int pixelSize, bool bold = false);

// The top-left corner that centres a window of outer size `own` over the owner's outer frame:
// each difference halved with the fraction dropped toward zero, so a larger window lands left of
// or above its owner.
inline QPoint CentredOver(const QRect& ownerFrame, const QSize& own) {
    return {ownerFrame.left() + (ownerFrame.width() - own.width()) / 2,
            ownerFrame.top() + (ownerFrame.height() - own.height()) / 2};
}

// Places a dialog that is not shown yet by the rule above. Its frame is taken to be as thick as
// the owner's, which is what the window system will give it.
void CentreDialogOver(QWidget* dialog, const QWidget* owner);

} // namespace lister::gui
