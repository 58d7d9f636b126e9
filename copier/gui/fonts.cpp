/*
 * Maps the classic font names onto substitute families and builds fonts by those names. Qt keeps
 * the substitutions for the whole process, so they also serve fonts created elsewhere. The font
 * functions do not register them, so RegisterFontSubstitutions has to be called separately.
 */
#include "copier/gui/fonts.h"

#include <QStringList>

namespace copier::gui {

void RegisterFontSubstitutions() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Each classic name falls back through the IPA font of the same design, then any Japanese
    // font fontconfig finds for the script.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")});
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ Ｐ明朝"),
        {QStringLiteral("IPAPMincho"), QStringLiteral("IPA P明朝"), QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(
        QStringLiteral("Times New Roman"),
        {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont PixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    // A size in pixels does not vary with the screen's DPI, unlike one in points.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont WindowFont() {
    return PixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 12, false);
}

QFont FixedPitchFont() {
    QFont font = PixelFont(QStringLiteral("ＭＳ ゴシック"), 12, false);
    // The hint guides Qt's choice towards another fixed-pitch font when the named family is not
    // found.
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace copier::gui
