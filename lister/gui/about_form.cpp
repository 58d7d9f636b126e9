/*
 * Builds the whole dialog in its constructor: fixed size first, then the labels, the icon and the
 * OK button at pixel positions, and last the centring over the owner. Every widget gets the dialog
 * as its parent, so Qt deletes them with it and no pointers are kept.
 */
#include "lister/gui/about_form.h"

#include "shared/gui/window_look.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace lister::gui {

using namespace shared::gui;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                  const QRect& place) {
    // The parent owns the label; the returned pointer is only for further set-up.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setGeometry(place);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
    SetUpFixedDialog(this, QStringLiteral("AboutForm"), tr("ﾊﾞｰｼﾞｮﾝ情報"), {381, 141});

    QLabel* title = MakeLabel(this, "Label1", QStringLiteral("Ondrel"),
                              PixelFont(kPMincho, 24, true), QRect(0, 6, 381, 30));
    // The label spans the dialog's full width of 381, so centring its text centres it in the
    // window.
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setGeometry(64, 46, 32, 32);
    icon->setPixmap(QIcon(QStringLiteral(":/ondrel/ondrel.png")).pixmap(32, 32));

    MakeLabel(this, "Label2", QStringLiteral("Ver 2.00"), PixelFont(kPGothic, 19),
              QRect(112, 44, 250, 22));
    MakeLabel(this, "Label4", QStringLiteral("Free Software"), PixelFont(kPGothic, 12),
              QRect(112, 68, 250, 16));
    MakeLabel(this, "Label3", tr("GIF/JPEG 画像の HTML ﾘｽﾄ作成ﾂｰﾙ"), PixelFont(kPGothic, 12),
              QRect(112, 86, 250, 16));

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    // Centred by hand: 153 + 75 + 153 = 381, so a new dialog width needs a new x here.
    okButton->setGeometry(153, 108, 75, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    CentreDialogOver(this, owner);
}

} // namespace lister::gui
