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
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setGeometry(place);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner), owner_(owner) {
    SetUpFixedDialog(this, QStringLiteral("AboutForm"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), {381, 141});

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Ondrel"), PixelFont(kPMincho, 24, true),
                       QRect(0, 6, 381, 30));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(64, 46, 32, 32);
    Image1->setPixmap(QIcon(QStringLiteral(":/ondrel/ondrel.png")).pixmap(32, 32));

    Label2 = MakeLabel(this, "Label2", QStringLiteral("Ver 2.00"), PixelFont(kPGothic, 19),
                       QRect(112, 44, 250, 22));
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Free Software"), PixelFont(kPGothic, 12),
                       QRect(112, 68, 250, 16));
    Label3 = MakeLabel(this, "Label3", QStringLiteral("GIF/JPEG 画像の HTML ﾘｽﾄ作成ﾂｰﾙ"),
                       PixelFont(kPGothic, 12), QRect(112, 86, 250, 16));

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(153, 108, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void TAboutForm::FormCreate() {
    CentreDialogOver(this, owner_);
}

} // namespace lister::gui
