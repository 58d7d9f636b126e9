/*
 * Builds a small fixed-size box out of child widgets placed at pixel positions, all owned by the
 * dialog through Qt's parent link. The constructor makes everything once, and showEvent moves the
 * box over its owner at each showing. OK closes it through accept.
 */
#include "copier/gui/about_dlg.h"

#include "shared/gui/window_look.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#ifndef PROJECT_VERSION_TEXT
#error "PROJECT_VERSION_TEXT must name the project's version"
#endif

namespace copier::gui {

using namespace shared::gui;

TFormAboutDlg::TFormAboutDlg(QWidget* owner) : QDialog(owner) {
    SetUpFixedDialog(this, QStringLiteral("FormAboutDlg"), tr("ﾊﾞｰｼﾞｮﾝ情報"), {451, 148});

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(16, 12, 32, 32);
    icon->setPixmap(QIcon(QStringLiteral(":/mirvane/mirvane-32.png")).pixmap(32, 32));
    // A pixmap that could not be loaded is null; the style's desktop icon then fills the same 32
    // by 32 place.
    if (icon->pixmap().isNull())
        icon->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));

    auto* title = new QLabel(QStringLiteral("Mirvane"), this);
    title->setObjectName(QStringLiteral("ProductName"));
    title->setFont(PixelFont(QStringLiteral("ＭＳ Ｐ明朝"), 29, true));
    title->setGeometry(64, 8, 240, 40);

    auto* version = new QLabel(QStringLiteral("Version 1.00"), this);
    version->setObjectName(QStringLiteral("Version"));
    version->setFont(PixelFont(QStringLiteral("Times New Roman"), 19, true));
    version->setGeometry(64, 52, 240, 24);
    // The version of this build, which the package and the command line's --version give,
    // beside the window's own version line.
    auto* build =
        new QLabel(QStringLiteral("(%1)").arg(QStringLiteral(PROJECT_VERSION_TEXT)), this);
    build->setObjectName(QStringLiteral("BuildVersion"));
    // Starts 8 pixels after the end of the version text, as measured in that label's own font, so
    // the font and text of `version` must be set before this line. A longer text pushes the build
    // number to the right.
    build->setGeometry(64 + version->fontMetrics().horizontalAdvance(version->text()) + 8, 56, 120,
                       20);

    auto* copyright = new QLabel(QStringLiteral("Free Software"), this);
    copyright->setObjectName(QStringLiteral("Copyright"));
    copyright->setGeometry(64, 80, 300, 16);

    auto* comments = new QLabel(tr("重複しない画像ﾌｧｲﾙだけを番号ﾌｫﾙﾀﾞへｺﾋﾟｰします。"), this);
    comments->setObjectName(QStringLiteral("Comments"));
    comments->setGeometry(64, 98, 300, 16);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setGeometry(188, 116, 75, 25);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormAboutDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each showing, not in the constructor, since the owner may have moved in between.
    CentreDialogOver(this, parentWidget());
}

} // namespace copier::gui
