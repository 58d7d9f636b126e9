/*
 * Lets the user edit a copy job's settings and writes them back when the dialog is closed with the
 * start or the settings-only button. The constructor builds the controls and fills them from the
 * record; from then on the edits live in the controls alone, so cancelling changes nothing. Two
 * title check boxes choose between the image job and the other-files job, and each enables its own
 * group of controls while disabling the other. On the way out StoreAndClose checks one field,
 * StoreSettings moves the values into the record and the profile, and the result code tells the
 * caller which button was used.
 */
#include "copier/gui/copy_setting_dlg.h"

#include "copier/core/search_list.h"
#include "copier/gui/refusal_text.h"
#include "shared/ascii_case.h"
#include "shared/gui/file_dialog_look.h"
#include "shared/gui/file_names.h"
#include "shared/gui/ui_language.h"
#include "shared/gui/window_look.h"
#include "shared/number_text.h"
#include "shared/profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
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

// The item data role under which a list entry keeps its exact bytes, beside the text that is
// shown.
constexpr int kBytesRole = Qt::UserRole;

// The dialog's texts that are made outside its member functions.
QString DialogText(const char* source) {
    // The context string must stay equal to the dialog's full class name, the context tr() uses
    // inside it, or these texts would not be found in the translations.
    return QCoreApplication::translate("copier::gui::TFormCopySettingDlg", source);
}

// The NOOP macro only marks the literal for the translation tools; DialogText does the lookup at
// run time. The ";;" separates the two filters of the file dialog.
QString SearchListFilter() {
    return DialogText(
        QT_TRANSLATE_NOOP("copier::gui::TFormCopySettingDlg", "検索ﾘｽﾄ(*.SLS);;全てのﾌｧｲﾙ(*.*)"));
}

// Bytes that are not valid UTF-8 become replacement characters here, so the result is fit for
// display but cannot be relied on to give the same bytes back.
QString FromBytes(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Reads the stored bytes, not the shown text, so that an entry with bytes that cannot be displayed
// is compared and saved unchanged.
std::string EntryBytes(const QListWidgetItem* item) {
    return item->data(kBytesRole).toByteArray().toStdString();
}

// Goes from the top row down, so the result has the list's sorted order and not the order in which
// entries were first read.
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

// The label takes the size its text needs, so a translation of another length is not cut off by a
// fixed width.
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

// "->": the field's text goes into the list at its sorted place and the field is emptied; an
// empty field adds nothing.
void AddFieldToList(QLineEdit* field, QListWidget* listBox) {
    if (field->text().isEmpty())
        return;
    // The text is taken as typed, without trimming, and an entry already in the list is added a
    // second time.
    AddSorted(listBox, field->text().toStdString());
    field->clear();
}

// "<-": the selected entry leaves the list and goes back into the field.
void MoveSelectionToField(QListWidget* listBox, QLineEdit* field) {
    QListWidgetItem* item = listBox->currentItem();
    // In Qt an item can be the current one without being selected, so both are tested; with no
    // selected row the field keeps its text.
    if (item == nullptr || !item->isSelected())
        return;
    field->setText(item->text());
    // takeItem hands the item over to the caller, who must delete it. The field is filled first
    // because the item's text is gone after this.
    delete listBox->takeItem(listBox->row(item));
}

// A number field read by the dialogs' number rule.
int32_t FieldNumber(const QLineEdit* field) {
    return shared::ReadDialogNumber(field->text().toStdString());
}

} // namespace

TTitleCheckBox::TTitleCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // A click made from the keyboard switches the groups just as a mouse click does, so the
    // two titles can never disagree with what is stored.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Qt emits clicked from within the base class's release handling, while mouseHeld_ is
        // still true. A mouse click therefore stops here and sends its pair from the two mouse
        // handlers, while a press of the space bar sends both signals from here.
        if (mouseHeld_)
            return;
        emit MouseDown();
        emit MouseUp();
    });
}

void TTitleCheckBox::mousePressEvent(QMouseEvent* event) {
    QCheckBox::mousePressEvent(event);
    // Other buttons do not toggle a check box, so they must not switch the groups either.
    if (event->button() == Qt::LeftButton) {
        mouseHeld_ = true;
        emit MouseDown();
    }
}

void TTitleCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    QCheckBox::mouseReleaseEvent(event); // the box's own toggling comes first
    if (event->button() == Qt::LeftButton && mouseHeld_) {
        // Cleared after the base class has run: if it were cleared before, the clicked handler
        // would take the click for a keyboard one and send a second pair. Letting go outside the
        // box makes no click and no toggle, but MouseUp is still sent, so the switch begun by the
        // press is completed.
        mouseHeld_ = false;
        emit MouseUp();
    }
}

// Inserts by the text with A-Z folded. With bmp and GIF in the list, a new Bmp is not below bmp
// but is below gif, so it goes to row 1, between them.
void AddSorted(QListWidget* listBox, const std::string& text) {
    const std::string folded = shared::ToLowerAscii(text);
    // Stays at the end when no entry sorts above the new one, which also covers an empty list.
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
    // Entries reads this back; an item made without it would come out as an empty entry.
    item->setData(kBytesRole, QByteArray::fromStdString(text));
    listBox->insertItem(row, item);
}

// The controls must exist before ShowSettings writes into them, so the order of the two calls is
// fixed.
TFormCopySettingDlg::TFormCopySettingDlg(QWidget* owner, CopySettings& settings,
                                         shared::TProfile& profile)
    : QDialog(owner), settings_(settings), profile_(profile) {
    SetUpFixedDialog(this, QStringLiteral("FormCopySettingDlg"), tr("ｺﾋﾟｰ動作設定"), {448, 382});
    BuildControls();
    ShowSettings();
}

// Makes the controls, sorts them into the two groups and connects them. Positions are in pixels
// relative to each control's own parent frame. Controls held in local variables are owned by their
// parent and are needed later just for their group or their connection.
void TFormCopySettingDlg::BuildControls() {
    // The image group: a frame with a blank caption whose title is the image copy check box,
    // sitting in the gap of the frame's top edge.
    auto* imageFrame = new QGroupBox(this);
    imageFrame->setObjectName(QStringLiteral("GroupBox1"));
    imageFrame->setGeometry(8, 8, 353, 213);

    // The two radio buttons share this frame as their parent, which is what makes Qt treat them as
    // one exclusive pair.
    auto* sizeFrame = new QGroupBox(imageFrame);
    sizeFrame->setObjectName(QStringLiteral("GroupBox3"));
    sizeFrame->setGeometry(8, 16, 337, 46);
    largeImagesRadio_ = new QRadioButton(tr("指定ｻｲｽﾞ以上の画像をｺﾋﾟｰする"), sizeFrame);
    largeImagesRadio_->setObjectName(QStringLiteral("RadioButton1"));
    largeImagesRadio_->setGeometry(8, 6, 248, 18);
    largeImagesRadio_->setToolTip(tr("縦横共、指定されたｻｲｽﾞ以上のﾌｧｲﾙを収集します。"));
    smallImagesRadio_ = new QRadioButton(tr("上記以外の指定ｻｲｽﾞ未満の画像をｺﾋﾟｰする"), sizeFrame);
    smallImagesRadio_->setObjectName(QStringLiteral("RadioButton2"));
    smallImagesRadio_->setGeometry(8, 24, 248, 18);
    smallImagesRadio_->setToolTip(tr("縦横のどれか1つでも小さいｻｲｽﾞがあれば収集します。"));
    imageSizeEdit_ = MakeEdit("Edit1", sizeFrame, 258, 14, 40);
    auto* pixelLabel = MakeLabel(tr("ﾋﾟｸｾﾙ"), sizeFrame, 302, 18);

    auto* startLabel = MakeLabel(tr("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ開始数値"), imageFrame, 8, 72);
    const QString startHint = tr("5桁の数値でﾌｫﾙﾀﾞを作成する初期値を指定します。");
    startLabel->setToolTip(startHint);
    destFolderNumberEdit_ = MakeEdit("Edit2", imageFrame, 126, 68, 48);
    auto* perFolderLabel = MakeLabel(tr("1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数"), imageFrame, 184, 72);
    perFolderLabel->setToolTip(tr("1つのﾌｫﾙﾀﾞ内に入るﾌｧｲﾙ数を指定します。"));
    filesInFolderEdit_ = MakeEdit("Edit3", imageFrame, 297, 68, 48);

    underMadeFolderCheck_ = new QCheckBox(tr("1つ階層下を作成しｺﾋﾟｰ"), imageFrame);
    underMadeFolderCheck_->setObjectName(QStringLiteral("CheckBox2"));
    underMadeFolderCheck_->setGeometry(8, 96, 170, 18);
    underMadeFolderCheck_->setToolTip(tr("画像ﾘｽﾄ作成用に1つ階層化へﾌｧｲﾙを収集します。"));
    noExtensionNoCopyCheck_ = new QCheckBox(tr("拡張子の無いのは収集しない"), imageFrame);
    noExtensionNoCopyCheck_->setObjectName(QStringLiteral("CheckBox3"));
    noExtensionNoCopyCheck_->setGeometry(8, 114, 170, 18);
    noExtensionNoCopyCheck_->setToolTip(tr("拡張子の無いﾌｧｲﾙは収集の対象から外します。"));
    renameNumberCheck_ = new QCheckBox(tr("数値ﾘﾈｰﾑする"), imageFrame);
    renameNumberCheck_->setObjectName(QStringLiteral("CheckBox5"));
    renameNumberCheck_->setGeometry(8, 132, 170, 18);
    renameNumberCheck_->setToolTip(tr("ｺﾋﾟｰするﾌｧｲﾙ名を数値名に変更します。"));

    auto* excludedLabel = MakeLabel(tr("収集除外拡張子ﾘｽﾄ"), imageFrame, 190, 96);
    excludedLabel->setToolTip(tr("指定されている拡張子を持つﾌｧｲﾙを除外します。"));
    excludedExtensionEdit_ = MakeEdit("Edit4", imageFrame, 190, 114, 56);
    addExcludedButton_ = MakeArrowButton("SpeedButton1", QStringLiteral("->"), tr("ﾘｽﾄへ追加"),
                                         imageFrame, 250, 114);
    auto* takeExcludedButton = MakeArrowButton("SpeedButton2", QStringLiteral("<-"),
                                               tr("ﾘｽﾄから削除"), imageFrame, 250, 140);
    excludedExtensionList_ = new QListWidget(imageFrame);
    excludedExtensionList_->setObjectName(QStringLiteral("ListBox1"));
    excludedExtensionList_->setGeometry(278, 114, 67, 62);

    auto* renameLabel = MakeLabel(tr("ﾘﾈｰﾑ開始番号"), imageFrame, 24, 156);
    renameLabel->setToolTip(tr("数値の開始番号を指定します。"));
    renameNumberEdit_ = MakeEdit("Edit5", imageFrame, 96, 152, 64);
    auto* digitLabel = MakeLabel(tr("桁数"), imageFrame, 168, 156);
    digitLabel->setToolTip(tr("数値名桁数を指定します。"));
    // "Digits" is wider than its katakana: in English the field moves right into the free room
    // before the arrow buttons.
    const int digitLeft = InstalledUiLanguage() == UiLanguage::English ? 204 : 194;
    // The field is 32 wide, so it ends at 226, or at 236 in English, both short of the arrow
    // buttons that start at 250.
    renumberDigitEdit_ = MakeEdit("Edit6", imageFrame, digitLeft, 152, 32);

    auto* errorSizeLabel = MakeLabel(tr("これ以上のｻｲｽﾞは収集対象外"), imageFrame, 8, 180);
    auto* errorSizeNameLabel = MakeLabel(tr("(ｴﾗｰｻｲｽﾞ)"), imageFrame, 8, 194);
    auto* xLabel = MakeLabel(QStringLiteral("X"), imageFrame, 164, 186);
    errorSizeXEdit_ = MakeEdit("Edit7", imageFrame, 176, 182, 56);
    auto* yLabel = MakeLabel(QStringLiteral("Y"), imageFrame, 240, 186);
    errorSizeYEdit_ = MakeEdit("Edit8", imageFrame, 252, 182, 56);

    // A child of the dialog, not of the frame, so that it can lie across the frame's top edge. It
    // is made after the frame and so is stacked above it.
    imageCopyTitle_ = new TTitleCheckBox(tr("画像ﾌｧｲﾙ(GIF/JPEG)のｺﾋﾟｰ"), this);
    imageCopyTitle_->setObjectName(QStringLiteral("CheckBox1"));
    imageCopyTitle_->setGeometry(16, 1, 170, 16);
    // Paints over the piece of the frame's line that runs behind the title; without it the line
    // would show through the text.
    imageCopyTitle_->setAutoFillBackground(true);

    // The other-files group below it across the whole width.
    auto* otherFilesFrame = new QGroupBox(this);
    otherFilesFrame->setObjectName(QStringLiteral("GroupBox2"));
    otherFilesFrame->setGeometry(8, 226, 433, 125);

    auto* searchLabel = MakeLabel(tr("検索対象拡張子"), otherFilesFrame, 8, 18);
    searchExtensionEdit_ = MakeEdit("Edit9", otherFilesFrame, 8, 40, 80);
    addSearchButton_ = MakeArrowButton("SpeedButton3", QStringLiteral("->"), tr("ﾘｽﾄへ追加"),
                                       otherFilesFrame, 92, 40);
    auto* takeSearchButton = MakeArrowButton("SpeedButton4", QStringLiteral("<-"),
                                             tr("ﾘｽﾄから削除"), otherFilesFrame, 92, 66);
    searchExtensionList_ = new QListWidget(otherFilesFrame);
    searchExtensionList_->setObjectName(QStringLiteral("ListBox2"));
    searchExtensionList_->setGeometry(120, 16, 96, 100);

    auto* listFileFrame = new QGroupBox(tr("拡張子ﾘｽﾄ"), otherFilesFrame);
    listFileFrame->setObjectName(QStringLiteral("GroupBox4"));
    listFileFrame->setGeometry(224, 16, 91, 88);
    loadSearchListButton_ = new QPushButton(tr("読み込み..."), listFileFrame);
    loadSearchListButton_->setObjectName(QStringLiteral("BitBtn4"));
    loadSearchListButton_->setGeometry(8, 22, 75, 25);
    // Push buttons in a dialog are auto-default unless told otherwise, and one that has the focus
    // would take over Enter. Turning this off here and on the other buttons leaves the start
    // button as the default.
    loadSearchListButton_->setAutoDefault(false);
    saveSearchListButton_ = new QPushButton(tr("保存..."), listFileFrame);
    saveSearchListButton_->setObjectName(QStringLiteral("BitBtn5"));
    saveSearchListButton_->setGeometry(8, 54, 75, 25);
    saveSearchListButton_->setAutoDefault(false);

    auto* noteLabel =
        new QLabel(tr("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ開始数値と1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は、上記の欄の設定を使用します。"),
                   otherFilesFrame);
    noteLabel->setObjectName(QStringLiteral("NoteLabel"));
    noteLabel->setWordWrap(true);
    noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noteLabel->setGeometry(324, 20, 101, 96);
    noteLabel->setToolTip(startHint);

    // Laid over the edge of its frame in the same way as the image title: the frame begins at 226
    // and the title covers 219 to 234.
    otherFilesTitle_ = new TTitleCheckBox(tr("その他のﾌｧｲﾙ"), this);
    otherFilesTitle_->setObjectName(QStringLiteral("CheckBox4"));
    otherFilesTitle_->setGeometry(16, 219, 100, 16);
    otherFilesTitle_->setAutoFillBackground(true);

    // Which files the image copy takes for images. The image frame has no free row, so it has
    // a row of its own along the bottom (the dialog grew by it, nothing else moved); it belongs
    // to the image group and is switched with it.
    moreImageTypesCheck_ = new QCheckBox(tr("PNG/WebP/HEIC/AVIF も画像として扱う"), this);
    moreImageTypesCheck_->setObjectName(QStringLiteral("CheckBox6"));
    moreImageTypesCheck_->setGeometry(16, 356, 340, 18);
    moreImageTypesCheck_->setToolTip(
        tr("内容でPNG/WebP/HEIC/AVIFと判定したﾌｧｲﾙも画像として収集します。"
           "組み込みの除外拡張子(aviなど)は、これらの拡張子を綴りが全部同じときだけ除外します。"));

    // The three buttons in a column at the right edge.
    startButton_ = new QPushButton(tr("ｺﾋﾟｰ開始"), this);
    startButton_->setObjectName(QStringLiteral("BitBtn1"));
    startButton_->setGeometry(365, 8, 75, 25);
    startButton_->setDefault(true);
    settingsOnlyButton_ = new QPushButton(tr("設定のみ"), this);
    settingsOnlyButton_->setObjectName(QStringLiteral("BitBtn3"));
    settingsOnlyButton_->setGeometry(365, 40, 75, 25);
    settingsOnlyButton_->setAutoDefault(false);
    cancelButton_ = new QPushButton(tr("ｷｬﾝｾﾙ"), this);
    cancelButton_->setObjectName(QStringLiteral("BitBtn2"));
    cancelButton_->setGeometry(365, 72, 75, 25);
    cancelButton_->setAutoDefault(false);

    for (QLineEdit* numberField : {imageSizeEdit_, destFolderNumberEdit_, filesInFolderEdit_})
        numberField->setFont(FixedPitchFont());

    // The controls that are greyed out while other files are copied. The start number and
    // files-per-folder fields, with their labels, are left out on purpose: the other-files copy
    // uses them too, as the note label tells the user, so they must stay editable in both modes.
    // The title is left out as well, or it could not be clicked to switch back.
    imageGroup_ = {largeImagesRadio_,
                   imageSizeEdit_,
                   pixelLabel,
                   smallImagesRadio_,
                   underMadeFolderCheck_,
                   noExtensionNoCopyCheck_,
                   renameNumberCheck_,
                   renameLabel,
                   renameNumberEdit_,
                   digitLabel,
                   renumberDigitEdit_,
                   errorSizeLabel,
                   errorSizeNameLabel,
                   xLabel,
                   errorSizeXEdit_,
                   yLabel,
                   errorSizeYEdit_,
                   excludedLabel,
                   excludedExtensionEdit_,
                   addExcludedButton_,
                   takeExcludedButton,
                   excludedExtensionList_,
                   moreImageTypesCheck_};
    // The frame around these controls and its title are not listed, so the title can still be
    // clicked while the group is disabled.
    otherFilesGroup_ = {searchLabel,      searchExtensionEdit_,  addSearchButton_,
                        takeSearchButton, searchExtensionList_,  noteLabel,
                        listFileFrame,    loadSearchListButton_, saveSearchListButton_};

    // Both buttons take the same path and differ just in the result code, by which the caller can
    // tell whether a job is wanted.
    connect(startButton_, &QPushButton::clicked, this, [this] { StoreAndClose(StartResult); });
    connect(settingsOnlyButton_, &QPushButton::clicked, this,
            [this] { StoreAndClose(SettingsOnlyResult); });
    // Closes without passing through StoreAndClose, so neither the check nor the storing takes
    // place.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(imageCopyTitle_, &TTitleCheckBox::MouseDown, this,
            &TFormCopySettingDlg::ImageTitlePressed);
    connect(imageCopyTitle_, &TTitleCheckBox::MouseUp, this,
            &TFormCopySettingDlg::ImageTitleReleased);
    connect(otherFilesTitle_, &TTitleCheckBox::MouseDown, this,
            &TFormCopySettingDlg::OtherFilesTitlePressed);
    connect(otherFilesTitle_, &TTitleCheckBox::MouseUp, this,
            &TFormCopySettingDlg::OtherFilesTitleReleased);
    connect(addExcludedButton_, &QToolButton::clicked, this,
            [this] { AddFieldToList(excludedExtensionEdit_, excludedExtensionList_); });
    connect(takeExcludedButton, &QToolButton::clicked, this,
            [this] { MoveSelectionToField(excludedExtensionList_, excludedExtensionEdit_); });
    connect(addSearchButton_, &QToolButton::clicked, this,
            [this] { AddFieldToList(searchExtensionEdit_, searchExtensionList_); });
    connect(takeSearchButton, &QToolButton::clicked, this,
            [this] { MoveSelectionToField(searchExtensionList_, searchExtensionEdit_); });
    connect(loadSearchListButton_, &QPushButton::clicked, this,
            &TFormCopySettingDlg::LoadSearchList);
    connect(saveSearchListButton_, &QPushButton::clicked, this,
            &TFormCopySettingDlg::SaveSearchList);

    // Enter in an extension field adds what was typed to its list, as "->" does, instead of
    // reaching the start button and running a whole job with the text lost.
    excludedExtensionEdit_->installEventFilter(this);
    searchExtensionEdit_->installEventFilter(this);
}

// Sees the events of the two extension fields before they do. Returning true swallows the key, so
// the dialog never gets to press its default button; this holds for an empty field too, where
// nothing is added and no job starts. Key_Return is the main key and Key_Enter the one on the
// keypad.
bool TFormCopySettingDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == excludedExtensionEdit_) {
                // Goes through the button, so that Enter and "->" share the one connection made in
                // BuildControls.
                addExcludedButton_->click();
                return true;
            }
            if (watched == searchExtensionEdit_) {
                addSearchButton_->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Copies the record into the controls. Setting a check box from code does not emit clicked, so the
// title handlers do not run here, and the titles and groups have to be brought into line by hand.
void TFormCopySettingDlg::ShowSettings() {
    const CopySettings& s = settings_;
    (s.SmallImageCopy ? smallImagesRadio_ : largeImagesRadio_)->setChecked(true);
    imageSizeEdit_->setText(QString::number(s.CopyImageSize));
    destFolderNumberEdit_->setText(QString::number(s.DestFolderNumber));
    // The text as shown is remembered so that StoreSettings can tell whether the user changed it.
    // With 12 shown and left alone the flag passed on is false; with 13 typed it is true. The
    // comparison is by text, so 012 counts as a change too.
    shownDestFolderNumber_ = destFolderNumberEdit_->text();
    filesInFolderEdit_->setText(QString::number(s.CopyFilesInFolder));
    imageCopyTitle_->setChecked(s.ImageCopy);
    // The two titles are set as opposites, since one setting decides between the jobs.
    otherFilesTitle_->setChecked(!s.ImageCopy);
    underMadeFolderCheck_->setChecked(s.UnderMakedFolder);
    noExtensionNoCopyCheck_->setChecked(s.NoExtensionNoCopy);
    excludedExtensionEdit_->clear();
    renameNumberCheck_->setChecked(s.FlagRenameNumber);
    moreImageTypesCheck_->setChecked(s.MoreImageTypes);
    renameNumberEdit_->setText(QString::number(s.RenameNumber));
    shownRenameNumber_ = renameNumberEdit_->text();
    renumberDigitEdit_->setText(QString::number(s.RenumberDigit));
    errorSizeXEdit_->setText(QString::number(s.ErrorSizeX));
    errorSizeYEdit_->setText(QString::number(s.ErrorSizeY));
    excludedExtensionList_->clear();
    // The rows come out sorted whatever the order in the record, and storing the settings then
    // puts them into the record in that sorted order.
    for (const std::string& entry : s.NoCollectionExtensions)
        AddSorted(excludedExtensionList_, entry);
    searchExtensionList_->clear();
    for (const std::string& entry : s.SearchExtensions)
        AddSorted(searchExtensionList_, entry);
    searchExtensionEdit_->clear();
    // One of the two calls enables and the other disables, so exactly one group is usable once the
    // dialog is filled.
    SetImageGroupEnabled(s.ImageCopy);
    SetOtherFilesGroupEnabled(!s.ImageCopy);
}

void TFormCopySettingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialogOver(this, parentWidget());
}

// Does not touch the titles; callers set those themselves, and must call both group functions so
// that the groups stay opposite.
void TFormCopySettingDlg::SetImageGroupEnabled(bool enabled) {
    for (QWidget* control : imageGroup_)
        control->setEnabled(enabled);
}

void TFormCopySettingDlg::SetOtherFilesGroupEnabled(bool enabled) {
    for (QWidget* control : otherFilesGroup_)
        control->setEnabled(enabled);
}

std::vector<std::string> TFormCopySettingDlg::ExcludedExtensions() const {
    return Entries(excludedExtensionList_);
}
std::vector<std::string> TFormCopySettingDlg::SearchExtensions() const {
    return Entries(searchExtensionList_);
}

// The reverse of ShowSettings: each value is read from the control that showed it. Controls in the
// disabled group are read as well, so the settings of the job not chosen are kept. The call at the
// end needs its namespace, because this member function hides the core's function of the same
// name.
void TFormCopySettingDlg::StoreSettings() {
    // The record takes the controls' values, then the core writes every key in its fixed order.
    CopySettings& s = settings_;
    s.SmallImageCopy = smallImagesRadio_->isChecked();
    s.CopyImageSize = FieldNumber(imageSizeEdit_);
    s.DestFolderNumber = FieldNumber(destFolderNumberEdit_);
    s.CopyFilesInFolder = FieldNumber(filesInFolderEdit_);
    s.UnderMakedFolder = underMadeFolderCheck_->isChecked();
    s.NoExtensionNoCopy = noExtensionNoCopyCheck_->isChecked();
    s.ImageCopy = imageCopyTitle_->isChecked();
    s.FlagRenameNumber = renameNumberCheck_->isChecked();
    s.RenameNumber = FieldNumber(renameNumberEdit_);
    s.RenumberDigit = FieldNumber(renumberDigitEdit_);
    s.ErrorSizeX = FieldNumber(errorSizeXEdit_);
    s.ErrorSizeY = FieldNumber(errorSizeYEdit_);
    s.MoreImageTypes = moreImageTypesCheck_->isChecked();
    s.NoCollectionExtensions = ExcludedExtensions();
    s.SearchExtensions = SearchExtensions();
    // A moving number left as shown may be out of date by now (another job on this INI): it is
    // not written back over the one the INI holds.
    copier::StoreSettings(s, profile_,
                          {destFolderNumberEdit_->text() != shownDestFolderNumber_,
                           renameNumberEdit_->text() != shownRenameNumber_});
}

void TFormCopySettingDlg::StoreAndClose(Result result) {
    // No folder would ever have room for a file: the job would refuse to start, so the value is
    // refused here, where it can still be corrected, and nothing is stored.
    if (FieldNumber(filesInFolderEdit_) < 1) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Mirvane"),
                        RefusalText(RefusalReason::FilesInFolderBelowOne), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SettingRefused"));
        box.exec();
        // This field is in neither group, so it is enabled and can take the focus whichever job is
        // chosen. Selecting its text lets the next key typed replace the refused number.
        filesInFolderEdit_->setFocus(Qt::OtherFocusReason);
        filesInFolderEdit_->selectAll();
        return;
    }
    StoreSettings();
    // Ends the dialog's exec() with this value; it comes after the storing, so the caller finds
    // the new settings in place.
    done(result);
}

// Switches the groups as soon as the button goes down. The image title itself is not set here,
// since the check box toggles on release and ImageTitleReleased then fixes its final state.
void TFormCopySettingDlg::ImageTitlePressed() {
    otherFilesTitle_->setChecked(false);
    SetImageGroupEnabled(true);
    SetOtherFilesGroupEnabled(false);
}

void TFormCopySettingDlg::ImageTitleReleased() {
    // Makes the title act like a radio button. If it was already checked, the click has just
    // turned it off, and this turns it on again, so a job is chosen at all times.
    imageCopyTitle_->setChecked(true);
}

// Checks its own title at once, so the box shows the switch while the button is still down. The
// toggle on release clears it again, and OtherFilesTitleReleased puts it back.
void TFormCopySettingDlg::OtherFilesTitlePressed() {
    imageCopyTitle_->setChecked(false);
    otherFilesTitle_->setChecked(true);
    SetImageGroupEnabled(false);
    SetOtherFilesGroupEnabled(true);
}

void TFormCopySettingDlg::OtherFilesTitleReleased() {
    otherFilesTitle_->setChecked(true);
}

// Replaces the whole extension list with the one read from a file; the entries on screen are not
// merged in. The settings record does not change until the dialog is closed with one of the
// storing buttons.
void TFormCopySettingDlg::LoadSearchList() {
    QFileDialog openDialog(this);
    openDialog.setObjectName(QStringLiteral("OpenDialog1"));
    openDialog.setAcceptMode(QFileDialog::AcceptOpen);
    openDialog.setFileMode(QFileDialog::ExistingFile);
    openDialog.setNameFilter(SearchListFilter());
    openDialog.setDefaultSuffix(QStringLiteral("SLS"));
    SetUpFileDialog(&openDialog);
    if (openDialog.exec() != QDialog::Accepted || openDialog.selectedFiles().isEmpty())
        return;
    const std::string path = ToPath(openDialog.selectedFiles().front());
    // Read into a local list first, so that a file that cannot be read leaves the list on screen
    // as it was.
    std::vector<std::string> entries;
    if (ReadSearchListFile(path, entries) != SearchListStatus::Done) {
        ShowPlainMessage(this, tr("ﾌｧｲﾙ読み込みｴﾗｰ"));
        return;
    }
    searchExtensionList_->clear();
    for (const std::string& entry : entries)
        AddSorted(searchExtensionList_, entry);
}

// Writes the list as it stands on screen, including changes not yet stored in the settings, and
// leaves the settings alone.
void TFormCopySettingDlg::SaveSearchList() {
    QFileDialog saveDialog(this, tr("拡張子検索ﾘｽﾄの保存"));
    saveDialog.setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog.setAcceptMode(QFileDialog::AcceptSave);
    saveDialog.setFileMode(QFileDialog::AnyFile);
    saveDialog.setNameFilter(SearchListFilter());
    // Added to a name typed without an extension, so the suggested SearchList is saved as
    // SearchList.SLS.
    saveDialog.setDefaultSuffix(QStringLiteral("SLS"));
    saveDialog.selectFile(QStringLiteral("SearchList"));
    SetUpFileDialog(&saveDialog);
    if (saveDialog.exec() != QDialog::Accepted || saveDialog.selectedFiles().isEmpty())
        return;
    const std::string path = ToPath(saveDialog.selectedFiles().front());
    if (WriteSearchListFile(path, SearchExtensions()) != SearchListStatus::Done)
        ShowPlainMessage(this, tr("ﾌｧｲﾙ保存ｴﾗｰ"));
}

} // namespace copier::gui
