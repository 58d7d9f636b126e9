// What every window shares: the fixed dialog set-up, the fonts and the centring over the owner.
#include "shared/gui/window_look.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>
#include <gtest/gtest.h>

using namespace shared::gui;

namespace {

TEST(WindowLookTest, FixedDialogHasItsNameTitleFontAndASizeThatCannotChange) {
    QDialog dialog;
    SetUpFixedDialog(&dialog, QStringLiteral("SomeDlg"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), {381, 141});
    EXPECT_EQ(dialog.objectName(), QStringLiteral("SomeDlg"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(dialog.size(), QSize(381, 141));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.font().family(), QString::fromUtf8(kPGothic));
    EXPECT_EQ(dialog.font().pixelSize(), 12);
}

TEST(WindowLookTest, ClassicFontNamesResolveToInstalledJapaneseFonts) {
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic")))
        GTEST_SKIP() << "the IPA fonts are not installed (fonts-ipafont)";
    InstallFontSubstitutes();
    InstallFontSubstitutes(); // a second call changes nothing
    // Qt keeps the names in lower case; each stand-in is there once.
    EXPECT_EQ(QFont::substitutes(QString::fromUtf8(kPGothic))
                  .filter(QStringLiteral("ipapgothic"), Qt::CaseInsensitive)
                  .size(),
              1);
    for (const char* family : {kPGothic, kGothic, kMincho, kPMincho}) {
        const QFontInfo shown(PixelFont(QString::fromUtf8(family), 12));
        EXPECT_TRUE(shown.family().startsWith(QStringLiteral("IPA")))
            << family << " shown as " << shown.family().toStdString();
    }
    EXPECT_TRUE(FixedPitchFont().styleHint() == QFont::Monospace);
}

TEST(WindowLookTest, DialogIsCentredOverItsOwnerWithTheFractionDroppedTowardZero) {
    QWidget owner;
    owner.setGeometry(100, 50, 400, 300);
    QDialog dialog;
    dialog.resize(201, 101);
    CentreDialogOver(&dialog, &owner);
    const QRect frame = owner.frameGeometry();
    EXPECT_EQ(dialog.pos(), QPoint(frame.left() + (frame.width() - 201) / 2,
                                   frame.top() + (frame.height() - 101) / 2));
    // A larger dialog lands left of and above the owner; -3 / 2 is -1, not -2.
    EXPECT_EQ(CentredOver(QRect(0, 0, 100, 100), QSize(103, 97)), QPoint(-1, 1));
    // Without an owner the dialog stays where it is.
    dialog.move(7, 9);
    CentreDialogOver(&dialog, nullptr);
    EXPECT_EQ(dialog.pos(), QPoint(7, 9));
}

} // namespace
