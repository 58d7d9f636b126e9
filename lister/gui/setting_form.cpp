#include "lister/gui/setting_form.h"

#include "lister/core/list_settings.h"
#include "shared/gui/file_names.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/window_look.h"
#include "shared/number_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lister::gui {

using namespace shared::gui;

namespace {

template <typename Control>
Control* Make(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* control = new Control(text, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->move(left, top);
    return control;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, width, 20);
    edit->setFont(PixelFont(kGothic, 12));
    return edit;
}

QString NumberText(int32_t value) {
    return QString::number(value);
}

int32_t NumberOf(const QLineEdit* edit) {
    const QByteArray bytes = edit->text().toUtf8();
    return shared::ReadDialogNumber(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace

TSettingForm::TSettingForm(ListSettings& settings, shared::TProfile& profile, QWidget* owner)
    : QDialog(owner), settings_(settings), profile_(profile), owner_(owner) {
    SetUpFixedDialog(this, QStringLiteral("SettingForm"), QStringLiteral("作成条件設定"),
                     {393, 251});
    BuildControls();
    FormCreate();
}

void TSettingForm::BuildControls() {
    Label1 = Make<QLabel>(this, "Label1", QStringLiteral("HTMLﾘｽﾄ名"), 8, 12);
    Label3 = Make<QLabel>(this, "Label3", QStringLiteral("ﾘｽﾄｶﾗﾑ数"), 9, 36);
    Label2 = Make<QLabel>(this, "Label2", QStringLiteral("表示/縮小画像最大ﾋﾟｸｾﾙ数"), 8, 60);
    Label5 = Make<QLabel>(this, "Label5", QStringLiteral("ﾘｽﾄｶﾗﾑ数"), 8, 124);
    Label4 = Make<QLabel>(this, "Label4", QStringLiteral("表示最大ﾋﾟｸｾﾙ数"), 8, 148);
    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5})
        label->adjustSize();

    Edit1 = MakeEdit(this, "Edit1", 88, 8, 121);
    Edit3 = MakeEdit(this, "Edit3", 88, 32, 41);
    Edit2 = MakeEdit(this, "Edit2", 164, 56, 41);
    CheckBox1 = Make<QCheckBox>(this, "CheckBox1", QStringLiteral("縮小画像の作成(&S)"), 8, 80);
    CheckBox1->resize(129, 17);
    CheckBox9 =
        Make<QCheckBox>(this, "CheckBox9", QStringLiteral("元画像のﾘｽﾄも同時作成(&A)"), 8, 100);
    CheckBox9->resize(165, 17);
    Edit4 = MakeEdit(this, "Edit4", 108, 120, 45);
    Edit5 = MakeEdit(this, "Edit5", 108, 144, 45);
    CheckBox7 =
        Make<QCheckBox>(this, "CheckBox7", QStringLiteral("無条件に画像を生成する(&G)"), 8, 168);
    CheckBox7->resize(165, 17);
    CheckBox6 = Make<QCheckBox>(this, "CheckBox6", QStringLiteral("連続作成を行う(&C)"), 8, 188);
    CheckBox6->resize(145, 17);
    CheckBox5 =
        Make<QCheckBox>(this, "CheckBox5", QStringLiteral("小さい画像は拡大する(&Z)"), 8, 208);
    CheckBox5->resize(161, 17);

    GroupBox1 = Make<QGroupBox>(this, "GroupBox1", QStringLiteral("ﾘｽﾄ内表示"), 212, 92);
    GroupBox1->resize(173, 133);
    CheckBox2 =
        Make<QCheckBox>(GroupBox1, "CheckBox2", QStringLiteral("Next/Prevの作成(&N)"), 8, 12);
    CheckBox8 =
        Make<QCheckBox>(GroupBox1, "CheckBox8", QStringLiteral("画像情報の表示(&I)"), 8, 32);
    CheckBox3 =
        Make<QCheckBox>(GroupBox1, "CheckBox3", QStringLiteral("画像ｻｲｽﾞの表示(&J)"), 8, 52);
    CheckBox4 =
        Make<QCheckBox>(GroupBox1, "CheckBox4", QStringLiteral("ﾌｧｲﾙｻｲｽﾞの表示(&F)"), 8, 72);
    CheckBox10 =
        Make<QCheckBox>(GroupBox1, "CheckBox10", QStringLiteral("ﾌｧｲﾙ日時の表示(&D)"), 8, 92);
    CheckBox11 =
        Make<QCheckBox>(GroupBox1, "CheckBox11", QStringLiteral("ﾌｧｲﾙ時刻も表示(&T)"), 8, 112);
    for (QCheckBox* box : {CheckBox2, CheckBox8, CheckBox3, CheckBox4, CheckBox10, CheckBox11})
        box->resize(157, 17);

    BitBtn3 = Make<QPushButton>(this, "BitBtn3", QStringLiteral("作成開始"), 312, 8);
    BitBtn1 = Make<QPushButton>(this, "BitBtn1", QStringLiteral("設定のみ(&1)"), 312, 36);
    BitBtn2 = Make<QPushButton>(this, "BitBtn2", QStringLiteral("ｷｬﾝｾﾙ"), 312, 64);
    for (QPushButton* button : {BitBtn3, BitBtn1, BitBtn2})
        button->resize(75, 25);
    BitBtn3->setDefault(true);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, height() - 19, width(), 19);

    QWidget* tabOrder[] = {Edit1,     Edit2,      CheckBox1,  CheckBox9, Edit4,     Edit5,
                           CheckBox7, CheckBox6,  CheckBox5,  CheckBox2, CheckBox8, CheckBox3,
                           CheckBox4, CheckBox10, CheckBox11, BitBtn3,   BitBtn1,   BitBtn2};
    // Edit3 comes second, before Edit2: the rows of the form give that order.
    setTabOrder(Edit1, Edit3);
    setTabOrder(Edit3, Edit2);
    for (std::size_t i = 1; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    StatusBar1->setFocusPolicy(Qt::NoFocus);
    Edit1->setFocus();

    connect(CheckBox1, &QCheckBox::clicked, this, &TSettingForm::CheckBox1Click);
    connect(CheckBox9, &QCheckBox::clicked, this, &TSettingForm::CheckBox9Click);
    connect(CheckBox10, &QCheckBox::clicked, this, &TSettingForm::CheckBox10Click);
    // Each accepting button saves in its handler and then closes the dialog with its result.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        done(SettingsOnly);
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        BitBtn3Click();
        done(Start);
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Mouse moves: the check boxes show their hints; the background and the controls below empty
    // the line; every other control leaves it as it is. No move passes on to the background.
    const std::pair<QCheckBox*, const char*> checkBoxHints[] = {
        {CheckBox1, "一つ下のﾌｫﾙﾀﾞに画像とﾘｽﾄが作成されます。"},
        {CheckBox2, "5桁の数値のﾌｫﾙﾀを指定した場合のみ有効です。"},
        {CheckBox3, "画像ｻｲｽﾞをﾋﾟｸｾﾙ単位で表示します。"},
        {CheckBox4, "ﾌｧｲﾙｻｲｽﾞをﾊﾞｲﾄ単位で表示します。"},
        {CheckBox5, "指定ｻｲｽﾞより小さい画像は拡大してﾘｽﾄ作成します。"},
        {CheckBox6, "5桁の数値ﾌｫﾙﾀﾞをまたがって連続に作成します。"},
        {CheckBox7, "作成済み画像ﾌｧｲﾙが存在しても作成します。"},
        {CheckBox8, "画像ﾌｧｲﾙのﾀｲﾌﾟを表示します。"},
        {CheckBox9, "大きい画像ﾘｽﾄも同時に作成する時に使用します。"},
    };
    for (const auto& [box, hint] : checkBoxHints)
        hints_[box] = QString::fromUtf8(hint);
    for (QWidget* emptying : std::initializer_list<QWidget*>{
             this, Label4, Label5, GroupBox1, CheckBox10, CheckBox11, Edit4, Edit5, BitBtn2})
        hints_[emptying] = QString();
    for (QWidget* control : findChildren<QWidget*>()) {
        control->setMouseTracking(true);
        control->setAttribute(Qt::WA_NoMousePropagation);
        control->installEventFilter(this);
    }
    setMouseTracking(true);
    installEventFilter(this);
}

void TSettingForm::FormCreate() {
    CentreDialogOver(this, owner_);

    Edit1->setText(FromPath(settings_.HTMLListName));
    Edit2->setText(NumberText(settings_.MaxPixel));
    Edit3->setText(NumberText(settings_.MaxColumn));
    Edit4->setText(NumberText(settings_.SubImageColmn));
    Edit5->setText(NumberText(settings_.SubImageMaxSize));
    CheckBox1->setChecked(settings_.MakeSmallImage);
    CheckBox2->setChecked(settings_.NextPrevIndex);
    CheckBox3->setChecked(settings_.DisplayImageSize);
    CheckBox4->setChecked(settings_.DisplayFileSize);
    CheckBox5->setChecked(settings_.ZoomImage);
    CheckBox6->setChecked(settings_.ContinueMaked);
    CheckBox7->setChecked(settings_.ImageSurelyCreate);
    CheckBox8->setChecked(settings_.ImageInfo);
    CheckBox9->setChecked(settings_.MakeSmallImageAndOrgImageList);
    CheckBox10->setChecked(settings_.DisplayDateTime);
    CheckBox11->setChecked(settings_.DisplayTime);

    CheckBox1Click();
    CheckBox10Click();
}

void TSettingForm::CheckBox1Click() {
    const bool reduced = CheckBox1->isChecked();
    CheckBox7->setEnabled(reduced);
    CheckBox9->setEnabled(reduced);
    CheckBox9Click();
}

void TSettingForm::CheckBox9Click() {
    // isEnabled() would also look at the dialog; the rule asks only for the box's own state.
    const bool second = CheckBox9->isChecked() && CheckBox9->isEnabledTo(this);
    for (QWidget* control : std::initializer_list<QWidget*>{Label4, Label5, Edit4, Edit5})
        control->setEnabled(second);
}

void TSettingForm::CheckBox10Click() {
    CheckBox11->setEnabled(CheckBox10->isChecked());
}

void TSettingForm::BitBtn1Click() {
    ListSettings edited = settings_;
    edited.HTMLListName = ToPath(Edit1->text());
    edited.MaxPixel = NumberOf(Edit2);
    edited.MaxColumn = NumberOf(Edit3);
    edited.MakeSmallImage = CheckBox1->isChecked();
    edited.NextPrevIndex = CheckBox2->isChecked();
    edited.DisplayImageSize = CheckBox3->isChecked();
    edited.DisplayFileSize = CheckBox4->isChecked();
    edited.ZoomImage = CheckBox5->isChecked();
    edited.ContinueMaked = CheckBox6->isChecked();
    edited.ImageSurelyCreate = CheckBox7->isChecked();
    edited.ImageInfo = CheckBox8->isChecked();
    edited.MakeSmallImageAndOrgImageList = CheckBox9->isChecked();
    edited.SubImageColmn = NumberOf(Edit4);
    edited.SubImageMaxSize = NumberOf(Edit5);
    edited.DisplayDateTime = CheckBox10->isChecked();
    edited.DisplayTime = CheckBox11->isChecked();
    settings_ = edited;
    // Every key is written each time, in the dialog's order, changed or not.
    StoreListSettings(profile_, settings_);
}

void TSettingForm::BitBtn3Click() {
    BitBtn1Click();
}

void TSettingForm::FormMouseMove() {
    ShowHint(QString());
}

void TSettingForm::ShowHint(const QString& hint) {
    StatusBar1->SetSimpleText(hint);
}

bool TSettingForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const auto found = hints_.find(watched);
        if (found != hints_.end()) {
            // A disabled window takes no mouse input; a disabled label is part of the
            // background, which empties the line.
            auto* control = qobject_cast<QWidget*>(watched);
            const bool takesInput = control == nullptr || control == this || control->isEnabled() ||
                                    qobject_cast<QLabel*>(control);
            if (takesInput) {
                if (found->second.isEmpty())
                    FormMouseMove();
                else
                    ShowHint(found->second);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lister::gui
