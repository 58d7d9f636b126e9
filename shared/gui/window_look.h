// What every window of both programs shares: the fonts the windows name and the centring of a
// dialog over the window that owns it.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QWidget;

namespace shared::gui {

// The classic Japanese font names the windows ask for.
inline constexpr char kPGothic[] = "ＭＳ Ｐゴシック";
inline constexpr char kGothic[] = "ＭＳ ゴシック";
inline constexpr char kMincho[] = "ＭＳ 明朝";
inline constexpr char kPMincho[] = "ＭＳ Ｐ明朝";

// Where the windows' font names are not installed (anywhere but Windows), Qt is told which
// installed fonts stand in for them: the IPA fonts have the same shapes and metrics, and any
// other Japanese font fontconfig finds for the script comes after them. Safe to call again.
void InstallFontSubstitutes();

// A font by family name at a pixel size.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false);
// "ＭＳ Ｐゴシック" at 12 pixels: the font of the windows and dialogs.
QFont WindowFont();
// "ＭＳ ゴシック" at 12 pixels: the fixed-pitch font of number fields.
QFont FixedPitchFont();

// The top-left corner that centres a window of outer size `own` over the owner's outer frame:
// each difference halved with the fraction dropped toward zero, so a larger window lands left of
// or above its owner.
inline QPoint CentredOver(const QRect& ownerFrame, const QSize& own) {
    return {ownerFrame.left() + (ownerFrame.width() - own.width()) / 2,
            ownerFrame.top() + (ownerFrame.height() - own.height()) / 2};
}

// Gives a dialog its name, its title, the window font and a fixed size: a fixed border the user
// cannot drag, and no context help button.
void SetUpFixedDialog(QDialog* dialog, const QString& name, const QString& title,
                      const QSize& size);

// Places a dialog by the rule above. Until the window system has given the dialog its frame, the
// frame is taken to be as thick as the owner's, which is what it will get. Nothing happens
// without an owner.
void CentreDialogOver(QWidget* dialog, const QWidget* owner);

} // namespace shared::gui
