#include "shared/gui/window_look.h"

#include "shared/gui/screen_fit.h"

#include <QDialog>
#include <QWidget>

namespace shared::gui {

void InstallFontSubstitutes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Each classic name falls back through its Latin name, then the IPA font of the same design
    // (under both of the names it is installed with).
    QFont::insertSubstitutions(QString::fromUtf8(kPGothic),
                               {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("IPA Pゴシック"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(
        QString::fromUtf8(kGothic),
        {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")});
    QFont::insertSubstitutions(
        QString::fromUtf8(kMincho),
        {QStringLiteral("MS Mincho"), QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")});
    QFont::insertSubstitutions(QString::fromUtf8(kPMincho),
                               {QStringLiteral("MS PMincho"), QStringLiteral("IPAPMincho"),
                                QStringLiteral("IPA P明朝"), QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(
        QStringLiteral("Times New Roman"),
        {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont PixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont WindowFont() {
    return PixelFont(QString::fromUtf8(kPGothic), 12);
}

QFont FixedPitchFont() {
    QFont font = PixelFont(QString::fromUtf8(kGothic), 12);
    font.setStyleHint(QFont::Monospace);
    return font;
}

void SetUpFixedDialog(QDialog* dialog, const QString& name, const QString& title,
                      const QSize& size) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setFont(WindowFont());
    dialog->setFixedSize(size);
    dialog->setSizeGripEnabled(false);
    dialog->setWindowFlags((dialog->windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                           ~Qt::WindowContextHelpButtonHint);
}

void CentreDialogOver(QWidget* dialog, const QWidget* owner) {
    if (owner == nullptr)
        return;
    const QRect ownerFrame = owner->frameGeometry();
    QSize own = dialog->frameGeometry().size();
    QSize frameExtra(0, 0);
    if (own == dialog->size()) {
        // No frame known yet. Menu bars lie inside the client area in Qt, so the owner's extra
        // is its window frame only.
        const QRect ownerClient = owner->geometry();
        frameExtra = QSize(ownerFrame.width() - ownerClient.width(),
                           ownerFrame.height() - ownerClient.height());
        own += frameExtra;
    }
    dialog->move(CentredOver(ownerFrame, own));
    // Over an owner partly off the screens, or larger than the dialog's screen, the centred
    // place may be partly off too: the dialog is then moved to where it can be seen whole.
    FitWindowToScreens(dialog, frameExtra);
    RefitWhenShown(dialog);
}

} // namespace shared::gui
