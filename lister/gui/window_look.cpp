/*
 * Supplies the font set-up and dialog placement that windows share. The substitutes are registered
 * with Qt for the whole process, keyed by family name, so they serve fonts that PixelFont builds
 * from those names.
 */
#include "lister/gui/window_look.h"

#include <QWidget>

namespace lister::gui {

void InstallFontSubstitutes() {
    // Qt tries the substitutes in list order when the family itself is missing.
    QFont::insertSubstitutions(
        QString::fromUtf8(kPGothic),
        {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QString::fromUtf8(kGothic),
                               {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QString::fromUtf8(kMincho),
                               {QStringLiteral("MS Mincho"), QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(
        QString::fromUtf8(kPMincho),
        {QStringLiteral("MS PMincho"), QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho")});
}

QFont PixelFont(const char* family, int pixelSize, bool bold) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void CentreDialogOver(QWidget* dialog, const QWidget* owner) {
    if (owner == nullptr)
        return;
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerClient = owner->geometry();
    // An owner framed 808x627 around an 800x600 client area gives 8x27; a 400x300 dialog then
    // counts as 408x327 and lands 200 right of and 150 below the frame's corner.
    const QSize frameExtra(ownerFrame.width() - ownerClient.width(),
                           ownerFrame.height() - ownerClient.height());
    // Menu bars lie inside the client area in Qt, so the owner's extra is its window frame only.
    const QSize own = dialog->size() + frameExtra;
    dialog->move(CentredOver(ownerFrame, own));
}

} // namespace lister::gui
