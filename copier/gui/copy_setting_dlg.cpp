#include "copier/gui/copy_setting_dlg.h"

#include "copier/core/search_list.h"
#include "copier/gui/about_dlg.h"
#include "shared/ascii_case.h"
#include "shared/gui/file_names.h"
#include "shared/gui/window_look.h"
#include "shared/number_text.h"
#include "shared/profile.h"

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace copier::gui {

using namespace shared::gui;

namespace {

constexpr int kBytesRole = Qt::UserRole;
const QString kSearchListFilter = QStringLiteral("検索ﾘｽﾄ(*.SLS);;全てのﾌｧｲﾙ(*.*)");

QString FromBytes(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string EntryBytes(const QListWidgetItem* item) {
    return item->data(kBytesRole).toByteArray().toStdString();
}

std::vector<std::string> Entries(const QListWidget* listBox) {
    std::vector<std::string> entries;
    for (int i = 0; i < listBox->count(); ++i)
        entries.push_back(EntryBytes(listBox->item(i)));
    return entries;
}

// A plain message box with an OK button, as the dialog's file errors show.
void ShowPlainMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mirvane"), text, QMessageBox::Ok, parent);
    box.exec();
}

QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(const char* name, QWidget* parent, int x, int y, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, 20);
    return edit;
}

QToolButton* MakeArrowButton(const char* name, const QString& text, const QString& hint,
                             QWidget* parent, int x, int y) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(false);
    button->setGeometry(x, y, 24, 22);
    return button;
}

} // namespace

TTitleCheckBox::TTitleCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // A click made from the keyboard switches the groups just as a mouse click does, so the
    // two titles can never disagree with what is stored.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (mouseHeld_)
            return;
        emit MouseDown();
        emit MouseUp();
    });
}

void TTitleCheckBox::mousePressEvent(QMouseEvent* event) {
    QCheckBox::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        mouseHeld_ = true;
        emit MouseDown();
    }
}

void TTitleCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    QCheckBox::mouseReleaseEvent(event); // the box's own toggling comes first
    if (event->button() == Qt::LeftButton && mouseHeld_) {
        mouseHeld_ = false;
        emit MouseUp();
    }
}

void AddSorted(QListWidget* listBox, const std::string& text) {
    const std::string folded = shared::ToLowerAscii(text);
    int row = listBox->count();
    // After every entry that does not sort above the new one, so equal entries keep the order
    // they came in.
    for (int i = 0; i < listBox->count(); ++i) {
        if (folded < shared::ToLowerAscii(EntryBytes(listBox->item(i)))) {
            row = i;
            break;
        }
    }
    auto* item = new QListWidgetItem(FromBytes(text));
    item->setData(kBytesRole, QByteArray::fromStdString(text));
    listBox->insertItem(row, item);
}

TFormCopySettingDlg::TFormCopySettingDlg(QWidget* owner, CopySettings& settings,
                                         shared::TProfile& profile)
    : QDialog(owner), settings_(settings), profile_(profile) {
    SetUpFixedDialog(this, QStringLiteral("FormCopySettingDlg"), QStringLiteral("ｺﾋﾟｰ動作設定"),
                     {448, 358});
    BuildControls();
    FormCreate();
}

void TFormCopySettingDlg::BuildControls() {
    // The image group: a frame with a blank caption whose title is CheckBox1, sitting in the gap
    // of the frame's top edge.
    auto* groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("GroupBox1"));
    groupBox1->setGeometry(8, 8, 353, 213);

    auto* sizeFrame = new QGroupBox(groupBox1);
    sizeFrame->setObjectName(QStringLiteral("GroupBox3"));
    sizeFrame->setGeometry(8, 16, 337, 46);
    radioButton1_ = new QRadioButton(QStringLiteral("指定ｻｲｽﾞ以上の画像をｺﾋﾟｰする"), sizeFrame);
    radioButton1_->setObjectName(QStringLiteral("RadioButton1"));
    radioButton1_->setGeometry(8, 6, 248, 18);
    radioButton1_->setToolTip(QStringLiteral("縦横共、指定されたｻｲｽﾞ以上のﾌｧｲﾙを収集します。"));
    radioButton2_ =
        new QRadioButton(QStringLiteral("上記以外の指定ｻｲｽﾞ未満の画像をｺﾋﾟｰする"), sizeFrame);
    radioButton2_->setObjectName(QStringLiteral("RadioButton2"));
    radioButton2_->setGeometry(8, 24, 248, 18);
    radioButton2_->setToolTip(QStringLiteral("縦横のどれか1つでも小さいｻｲｽﾞがあれば収集します。"));
    edit1_ = MakeEdit("Edit1", sizeFrame, 258, 14, 40);
    auto* pixelLabel = MakeLabel(QStringLiteral("ﾋﾟｸｾﾙ"), sizeFrame, 302, 18);

    auto* startLabel = MakeLabel(QStringLiteral("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ開始数値"), groupBox1, 8, 72);
    const QString startHint = QStringLiteral("5桁の数値でﾌｫﾙﾀﾞを作成する初期値を指定します。");
    startLabel->setToolTip(startHint);
    edit2_ = MakeEdit("Edit2", groupBox1, 126, 68, 48);
    auto* perFolderLabel = MakeLabel(QStringLiteral("1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数"), groupBox1, 184, 72);
    perFolderLabel->setToolTip(QStringLiteral("1つのﾌｫﾙﾀﾞ内に入るﾌｧｲﾙ数を指定します。"));
    edit3_ = MakeEdit("Edit3", groupBox1, 297, 68, 48);

    checkBox2_ = new QCheckBox(QStringLiteral("1つ階層下を作成しｺﾋﾟｰ"), groupBox1);
    checkBox2_->setObjectName(QStringLiteral("CheckBox2"));
    checkBox2_->setGeometry(8, 96, 170, 18);
    checkBox2_->setToolTip(QStringLiteral("画像ﾘｽﾄ作成用に1つ階層化へﾌｧｲﾙを収集します。"));
    checkBox3_ = new QCheckBox(QStringLiteral("拡張子の無いのは収集しない"), groupBox1);
    checkBox3_->setObjectName(QStringLiteral("CheckBox3"));
    checkBox3_->setGeometry(8, 114, 170, 18);
    checkBox3_->setToolTip(QStringLiteral("拡張子の無いﾌｧｲﾙは収集の対象から外します。"));
    checkBox5_ = new QCheckBox(QStringLiteral("数値ﾘﾈｰﾑする"), groupBox1);
    checkBox5_->setObjectName(QStringLiteral("CheckBox5"));
    checkBox5_->setGeometry(8, 132, 170, 18);
    checkBox5_->setToolTip(QStringLiteral("ｺﾋﾟｰするﾌｧｲﾙ名を数値名に変更します。"));

    auto* excludedLabel = MakeLabel(QStringLiteral("収集除外拡張子ﾘｽﾄ"), groupBox1, 190, 96);
    excludedLabel->setToolTip(QStringLiteral("指定されている拡張子を持つﾌｧｲﾙを除外します。"));
    edit4_ = MakeEdit("Edit4", groupBox1, 190, 114, 56);
    auto* speedButton1 = MakeArrowButton("SpeedButton1", QStringLiteral("->"),
                                         QStringLiteral("ﾘｽﾄへ追加"), groupBox1, 250, 114);
    auto* speedButton2 = MakeArrowButton("SpeedButton2", QStringLiteral("<-"),
                                         QStringLiteral("ﾘｽﾄから削除"), groupBox1, 250, 140);
    listBox1_ = new QListWidget(groupBox1);
    listBox1_->setObjectName(QStringLiteral("ListBox1"));
    listBox1_->setGeometry(278, 114, 67, 62);

    auto* renameLabel = MakeLabel(QStringLiteral("ﾘﾈｰﾑ開始番号"), groupBox1, 24, 156);
    renameLabel->setToolTip(QStringLiteral("数値の開始番号を指定します。"));
    edit5_ = MakeEdit("Edit5", groupBox1, 96, 152, 64);
    auto* digitLabel = MakeLabel(QStringLiteral("桁数"), groupBox1, 168, 156);
    digitLabel->setToolTip(QStringLiteral("数値名桁数を指定します。"));
    edit6_ = MakeEdit("Edit6", groupBox1, 194, 152, 32);

    auto* errorLabel1 = MakeLabel(QStringLiteral("これ以上のｻｲｽﾞは収集対象外"), groupBox1, 8, 180);
    auto* errorLabel2 = MakeLabel(QStringLiteral("(ｴﾗｰｻｲｽﾞ)"), groupBox1, 8, 194);
    auto* xLabel = MakeLabel(QStringLiteral("X"), groupBox1, 164, 186);
    edit7_ = MakeEdit("Edit7", groupBox1, 176, 182, 56);
    auto* yLabel = MakeLabel(QStringLiteral("Y"), groupBox1, 240, 186);
    edit8_ = MakeEdit("Edit8", groupBox1, 252, 182, 56);

    checkBox1_ = new TTitleCheckBox(QStringLiteral("画像ﾌｧｲﾙ(GIF/JPEG)のｺﾋﾟｰ"), this);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox1_->setGeometry(16, 1, 170, 16);
    checkBox1_->setAutoFillBackground(true);

    // The other-files group below it across the whole width.
    auto* groupBox2 = new QGroupBox(this);
    groupBox2->setObjectName(QStringLiteral("GroupBox2"));
    groupBox2->setGeometry(8, 226, 433, 125);

    auto* searchLabel = MakeLabel(QStringLiteral("検索対象拡張子"), groupBox2, 8, 18);
    edit9_ = MakeEdit("Edit9", groupBox2, 8, 40, 80);
    auto* speedButton3 = MakeArrowButton("SpeedButton3", QStringLiteral("->"),
                                         QStringLiteral("ﾘｽﾄへ追加"), groupBox2, 92, 40);
    auto* speedButton4 = MakeArrowButton("SpeedButton4", QStringLiteral("<-"),
                                         QStringLiteral("ﾘｽﾄから削除"), groupBox2, 92, 66);
    listBox2_ = new QListWidget(groupBox2);
    listBox2_->setObjectName(QStringLiteral("ListBox2"));
    listBox2_->setGeometry(120, 16, 96, 100);

    auto* listFrame = new QGroupBox(QStringLiteral("拡張子ﾘｽﾄ"), groupBox2);
    listFrame->setObjectName(QStringLiteral("GroupBox4"));
    listFrame->setGeometry(224, 16, 91, 88);
    bitBtn4_ = new QPushButton(QStringLiteral("読み込み..."), listFrame);
    bitBtn4_->setObjectName(QStringLiteral("BitBtn4"));
    bitBtn4_->setGeometry(8, 22, 75, 25);
    bitBtn4_->setAutoDefault(false);
    bitBtn5_ = new QPushButton(QStringLiteral("保存..."), listFrame);
    bitBtn5_->setObjectName(QStringLiteral("BitBtn5"));
    bitBtn5_->setGeometry(8, 54, 75, 25);
    bitBtn5_->setAutoDefault(false);

    auto* noteLabel = new QLabel(
        QStringLiteral("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ開始数値と1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は、上記の欄の設定を使用します。"),
        groupBox2);
    noteLabel->setObjectName(QStringLiteral("NoteLabel"));
    noteLabel->setWordWrap(true);
    noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noteLabel->setGeometry(324, 20, 101, 96);
    noteLabel->setToolTip(startHint);

    checkBox4_ = new TTitleCheckBox(QStringLiteral("その他のﾌｧｲﾙ"), this);
    checkBox4_->setObjectName(QStringLiteral("CheckBox4"));
    checkBox4_->setGeometry(16, 219, 100, 16);
    checkBox4_->setAutoFillBackground(true);

    // The three buttons in a column at the right edge.
    bitBtn1_ = new QPushButton(QStringLiteral("ｺﾋﾟｰ開始"), this);
    bitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1_->setGeometry(365, 8, 75, 25);
    bitBtn1_->setDefault(true);
    bitBtn3_ = new QPushButton(QStringLiteral("設定のみ"), this);
    bitBtn3_->setObjectName(QStringLiteral("BitBtn3"));
    bitBtn3_->setGeometry(365, 40, 75, 25);
    bitBtn3_->setAutoDefault(false);
    bitBtn2_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    bitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    bitBtn2_->setGeometry(365, 72, 75, 25);
    bitBtn2_->setAutoDefault(false);

    for (QLineEdit* numberField : {edit1_, edit2_, edit3_})
        numberField->setFont(FixedPitchFont());

    imageGroup_ = {radioButton1_, edit1_,      pixelLabel,    radioButton2_, checkBox2_,
                   checkBox3_,    checkBox5_,  renameLabel,   edit5_,        digitLabel,
                   edit6_,        errorLabel1, errorLabel2,   xLabel,        edit7_,
                   yLabel,        edit8_,      excludedLabel, edit4_,        speedButton1,
                   speedButton2,  listBox1_};
    otherFilesGroup_ = {searchLabel, edit9_,    speedButton3, speedButton4, listBox2_,
                        noteLabel,   listFrame, bitBtn4_,     bitBtn5_};

    connect(bitBtn1_, &QPushButton::clicked, this, &TFormCopySettingDlg::BitBtn1Click);
    connect(bitBtn3_, &QPushButton::clicked, this, &TFormCopySettingDlg::BitBtn3Click);
    connect(bitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    connect(checkBox1_, &TTitleCheckBox::MouseDown, this, &TFormCopySettingDlg::CheckBox1MouseDown);
    connect(checkBox1_, &TTitleCheckBox::MouseUp, this, &TFormCopySettingDlg::CheckBox1MouseUp);
    connect(checkBox4_, &TTitleCheckBox::MouseDown, this, &TFormCopySettingDlg::CheckBox4MouseDown);
    connect(checkBox4_, &TTitleCheckBox::MouseUp, this, &TFormCopySettingDlg::CheckBox4MouseUp);
    connect(speedButton1, &QToolButton::clicked, this, &TFormCopySettingDlg::SpeedButton1Click);
    connect(speedButton2, &QToolButton::clicked, this, &TFormCopySettingDlg::SpeedButton2Click);
    connect(speedButton3, &QToolButton::clicked, this, &TFormCopySettingDlg::SpeedButton3Click);
    connect(speedButton4, &QToolButton::clicked, this, &TFormCopySettingDlg::SpeedButton4Click);
    connect(bitBtn4_, &QPushButton::clicked, this, &TFormCopySettingDlg::BitBtn4Click);
    connect(bitBtn5_, &QPushButton::clicked, this, &TFormCopySettingDlg::BitBtn5Click);
}

void TFormCopySettingDlg::FormCreate() {
    const CopySettings& s = settings_;
    (s.SmallImageCopy ? radioButton2_ : radioButton1_)->setChecked(true);
    edit1_->setText(QString::number(s.CopyImageSize));
    edit2_->setText(QString::number(s.DestFolderNumber));
    edit3_->setText(QString::number(s.CopyFilesInFolder));
    checkBox1_->setChecked(s.ImageCopy);
    checkBox4_->setChecked(!s.ImageCopy);
    checkBox2_->setChecked(s.UnderMakedFolder);
    checkBox3_->setChecked(s.NoExtensionNoCopy);
    edit4_->clear();
    checkBox5_->setChecked(s.FlagRenameNumber);
    edit5_->setText(QString::number(s.RenameNumber));
    edit6_->setText(QString::number(s.RenumberDigit));
    edit7_->setText(QString::number(s.ErrorSizeX));
    edit8_->setText(QString::number(s.ErrorSizeY));
    listBox1_->clear();
    for (const std::string& entry : s.NoCollectionExtensions)
        AddSorted(listBox1_, entry);
    listBox2_->clear();
    for (const std::string& entry : s.SearchExtensions)
        AddSorted(listBox2_, entry);
    edit9_->clear();
    SetImageGroupEnabled(s.ImageCopy);
    SetOtherFilesGroupEnabled(!s.ImageCopy);
}

void TFormCopySettingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormCopySettingDlg::FormShow() {
    CentreDialogOver(this, parentWidget());
}

void TFormCopySettingDlg::SetImageGroupEnabled(bool enabled) {
    for (QWidget* control : imageGroup_)
        control->setEnabled(enabled);
}

void TFormCopySettingDlg::SetOtherFilesGroupEnabled(bool enabled) {
    for (QWidget* control : otherFilesGroup_)
        control->setEnabled(enabled);
}

std::vector<std::string> TFormCopySettingDlg::ListBox1Entries() const {
    return Entries(listBox1_);
}
std::vector<std::string> TFormCopySettingDlg::ListBox2Entries() const {
    return Entries(listBox2_);
}

void TFormCopySettingDlg::StoreSettings() {
    // The record takes the controls' values, then the core writes every key in its fixed order.
    CopySettings& s = settings_;
    auto number = [](const QLineEdit* edit) {
        return shared::ReadDialogNumber(edit->text().toStdString());
    };
    s.SmallImageCopy = radioButton2_->isChecked();
    s.CopyImageSize = number(edit1_);
    s.DestFolderNumber = number(edit2_);
    s.CopyFilesInFolder = number(edit3_);
    s.UnderMakedFolder = checkBox2_->isChecked();
    s.NoExtensionNoCopy = checkBox3_->isChecked();
    s.ImageCopy = checkBox1_->isChecked();
    s.FlagRenameNumber = checkBox5_->isChecked();
    s.RenameNumber = number(edit5_);
    s.RenumberDigit = number(edit6_);
    s.ErrorSizeX = number(edit7_);
    s.ErrorSizeY = number(edit8_);
    s.NoCollectionExtensions = ListBox1Entries();
    s.SearchExtensions = ListBox2Entries();
    copier::StoreSettings(s, profile_);
}

void TFormCopySettingDlg::BitBtn1Click() {
    StoreSettings();
    done(StartResult);
}

void TFormCopySettingDlg::BitBtn3Click() {
    StoreSettings();
    done(SettingsOnlyResult);
}

void TFormCopySettingDlg::CheckBox1MouseDown() {
    checkBox4_->setChecked(false);
    SetImageGroupEnabled(true);
    SetOtherFilesGroupEnabled(false);
}

void TFormCopySettingDlg::CheckBox1MouseUp() {
    checkBox1_->setChecked(true);
}

void TFormCopySettingDlg::CheckBox4MouseDown() {
    checkBox1_->setChecked(false);
    checkBox4_->setChecked(true);
    SetImageGroupEnabled(false);
    SetOtherFilesGroupEnabled(true);
}

void TFormCopySettingDlg::CheckBox4MouseUp() {
    checkBox4_->setChecked(true);
}

namespace {

void AddFieldToList(QLineEdit* field, QListWidget* listBox) {
    if (field->text().isEmpty())
        return;
    AddSorted(listBox, field->text().toStdString());
    field->clear();
}

void MoveSelectionToField(QListWidget* listBox, QLineEdit* field) {
    QListWidgetItem* item = listBox->currentItem();
    if (item == nullptr || !item->isSelected())
        return;
    field->setText(item->text());
    delete listBox->takeItem(listBox->row(item));
}

} // namespace

void TFormCopySettingDlg::SpeedButton1Click() {
    AddFieldToList(edit4_, listBox1_);
}
void TFormCopySettingDlg::SpeedButton2Click() {
    MoveSelectionToField(listBox1_, edit4_);
}
void TFormCopySettingDlg::SpeedButton3Click() {
    AddFieldToList(edit9_, listBox2_);
}
void TFormCopySettingDlg::SpeedButton4Click() {
    MoveSelectionToField(listBox2_, edit9_);
}

void TFormCopySettingDlg::BitBtn4Click() {
    QFileDialog openDialog(this);
    openDialog.setObjectName(QStringLiteral("OpenDialog1"));
    openDialog.setAcceptMode(QFileDialog::AcceptOpen);
    openDialog.setFileMode(QFileDialog::ExistingFile);
    openDialog.setNameFilter(kSearchListFilter);
    openDialog.setDefaultSuffix(QStringLiteral("SLS"));
    if (openDialog.exec() != QDialog::Accepted || openDialog.selectedFiles().isEmpty())
        return;
    const std::string path = ToPath(openDialog.selectedFiles().front());
    std::vector<std::string> entries;
    if (ReadSearchListFile(path, entries) != SearchListStatus::Done) {
        ShowPlainMessage(this, QStringLiteral("ﾌｧｲﾙ読み込みｴﾗｰ"));
        return;
    }
    listBox2_->clear();
    for (const std::string& entry : entries)
        AddSorted(listBox2_, entry);
}

void TFormCopySettingDlg::BitBtn5Click() {
    QFileDialog saveDialog(this, QStringLiteral("拡張子検索ﾘｽﾄの保存"));
    saveDialog.setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog.setAcceptMode(QFileDialog::AcceptSave);
    saveDialog.setFileMode(QFileDialog::AnyFile);
    saveDialog.setNameFilter(kSearchListFilter);
    saveDialog.setDefaultSuffix(QStringLiteral("SLS"));
    saveDialog.selectFile(QStringLiteral("SearchList"));
    if (saveDialog.exec() != QDialog::Accepted || saveDialog.selectedFiles().isEmpty())
        return;
    const std::string path = ToPath(saveDialog.selectedFiles().front());
    if (WriteSearchListFile(path, ListBox2Entries()) != SearchListStatus::Done)
        ShowPlainMessage(this, QStringLiteral("ﾌｧｲﾙ保存ｴﾗｰ"));
}

} // namespace copier::gui
