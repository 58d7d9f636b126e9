/*
 * Builds a fixed-size dialog whose controls mirror one ListSettings object held by reference. The
 * constructor sets the dialog up, creates and connects the controls, then fills them, in that
 * order, because each step uses what the one before it made. Clicks on three of the check boxes
 * rerun the rules that enable dependent controls. The two accepting buttons read the controls back
 * into the settings, store them through the profile and end the dialog, each with its own result.
 * Mouse moves take a separate path: an event filter looks the control up in a map filled at build
 * time and sets the hint line.
 */
#include "lister/gui/setting_form.h"

#include "lister/core/list_settings.h"
#include "lister/gui/inline_caption_group_box.h"
#include "shared/gui/file_names.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/window_look.h"
#include "shared/number_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lister::gui {

using namespace shared::gui;

namespace {

// Serves any control type with a (text, parent) constructor. The parent owns the result, so
// nothing here deletes it. Only the position is set; the caller must give the size, since no
// layout does.
template <typename Control>
Control* Make(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* control = new Control(text, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->move(left, top);
    return control;
}

// Unlike Make, this sets the whole geometry, with one height of 20 for every edit, because
// QLineEdit's text constructor would fill in content rather than a caption.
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
    // The UTF-8 bytes need a named variable: the string_view passed on only points into them and
    // would dangle if the array were a temporary.
    const QByteArray bytes = edit->text().toUtf8();
    return shared::ReadDialogNumber(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace

TSettingForm::TSettingForm(ListSettings& settings, shared::TProfile& profile, QWidget* owner)
    : QDialog(owner), settings_(settings), profile_(profile), owner_(owner) {
    // Must come before BuildControls, which places the hint line from the dialog's width and
    // height.
    SetUpFixedDialog(this, QStringLiteral("SettingForm"), tr("作成条件設定"), {393, 271});
    BuildControls();
    FillControls();
}

// Creates every control at a fixed position, then connects the signals, and only then registers
// hints and event filters, which need all the controls to exist. No setting is read here;
// FillControls does that.
void TSettingForm::BuildControls() {
    auto* listNameLabel = Make<QLabel>(this, "Label1", tr("HTMLﾘｽﾄ名"), 8, 12);
    auto* columnsLabel = Make<QLabel>(this, "Label3", tr("ﾘｽﾄｶﾗﾑ数"), 9, 36);
    auto* maxPixelLabel = Make<QLabel>(this, "Label2", tr("表示/縮小画像最大ﾋﾟｸｾﾙ数"), 8, 60);
    sourceColumnsLabel_ = Make<QLabel>(this, "Label5", tr("ﾘｽﾄｶﾗﾑ数"), 8, 124);
    sourceMaxPixelLabel_ = Make<QLabel>(this, "Label4", tr("表示最大ﾋﾟｸｾﾙ数"), 8, 148);
    // Make leaves the labels at a default size that ignores their text, so each is fitted to its
    // caption here.
    for (QLabel* label :
         {listNameLabel, maxPixelLabel, columnsLabel, sourceMaxPixelLabel_, sourceColumnsLabel_})
        label->adjustSize();

    listNameEdit_ = MakeEdit(this, "Edit1", 88, 8, 121);
    columnsEdit_ = MakeEdit(this, "Edit3", 88, 32, 41);
    maxPixelEdit_ = MakeEdit(this, "Edit2", 164, 56, 41);
    reducedImagesCheck_ = Make<QCheckBox>(this, "CheckBox1", tr("縮小画像の作成(&S)"), 8, 80);
    reducedImagesCheck_->resize(129, 17);
    sourceListCheck_ = Make<QCheckBox>(this, "CheckBox9", tr("元画像のﾘｽﾄも同時作成(&A)"), 8, 100);
    sourceListCheck_->resize(165, 17);
    sourceColumnsEdit_ = MakeEdit(this, "Edit4", 108, 120, 45);
    sourceMaxPixelEdit_ = MakeEdit(this, "Edit5", 108, 144, 45);
    alwaysCreateCheck_ =
        Make<QCheckBox>(this, "CheckBox7", tr("無条件に画像を生成する(&G)"), 8, 168);
    alwaysCreateCheck_->resize(165, 17);
    continuousCheck_ = Make<QCheckBox>(this, "CheckBox6", tr("連続作成を行う(&C)"), 8, 188);
    continuousCheck_->resize(145, 17);
    zoomImageCheck_ = Make<QCheckBox>(this, "CheckBox5", tr("小さい画像は拡大する(&Z)"), 8, 208);
    zoomImageCheck_->resize(161, 17);
    // A row of its own under the left column and the group, across both: the dialog grew by
    // one row for it, so every other control stands where it always stood.
    moreImageTypesCheck_ =
        Make<QCheckBox>(this, "CheckBox12", tr("PNG/WebP/HEIC/AVIF も画像として扱う(&P)"), 8, 228);
    // Starting at 8 and 377 wide, the box ends at 385, the same right edge as the group (212 +
    // 173).
    moreImageTypesCheck_->resize(377, 17);

    // The check boxes stand close under the caption; the box draws its caption on the frame's
    // top line so that the line passes above them.
    listContentsGroup_ = Make<InlineCaptionGroupBox>(this, "GroupBox1", tr("ﾘｽﾄ内表示"), 212, 92);
    // The group ends at y 225 (92 + 133), just above the row at 228. Its check boxes are its
    // children, so their positions count from its own corner; the last ends at 129 (112 + 17),
    // inside the height of 133.
    listContentsGroup_->resize(173, 133);
    QWidget* group = listContentsGroup_;
    nextPrevCheck_ = Make<QCheckBox>(group, "CheckBox2", tr("Next/Prevの作成(&N)"), 8, 12);
    imageInfoCheck_ = Make<QCheckBox>(group, "CheckBox8", tr("画像情報の表示(&I)"), 8, 32);
    imageSizeCheck_ = Make<QCheckBox>(group, "CheckBox3", tr("画像ｻｲｽﾞの表示(&J)"), 8, 52);
    fileSizeCheck_ = Make<QCheckBox>(group, "CheckBox4", tr("ﾌｧｲﾙｻｲｽﾞの表示(&F)"), 8, 72);
    fileDateCheck_ = Make<QCheckBox>(group, "CheckBox10", tr("ﾌｧｲﾙ日時の表示(&D)"), 8, 92);
    fileTimeCheck_ = Make<QCheckBox>(group, "CheckBox11", tr("ﾌｧｲﾙ時刻も表示(&T)"), 8, 112);
    for (QCheckBox* box : {nextPrevCheck_, imageInfoCheck_, imageSizeCheck_, fileSizeCheck_,
                           fileDateCheck_, fileTimeCheck_})
        box->resize(157, 17);

    startButton_ = Make<QPushButton>(this, "BitBtn3", tr("作成開始"), 312, 8);
    settingsOnlyButton_ = Make<QPushButton>(this, "BitBtn1", tr("設定のみ(&1)"), 312, 36);
    cancelButton_ = Make<QPushButton>(this, "BitBtn2", tr("ｷｬﾝｾﾙ"), 312, 64);
    for (QPushButton* button : {startButton_, settingsOnlyButton_, cancelButton_})
        button->resize(75, 25);
    // Enter pressed in one of the edits therefore saves and ends the dialog with Start.
    startButton_->setDefault(true);

    hintLine_ = new TStatusBar(this);
    hintLine_->setObjectName(QStringLiteral("StatusBar1"));
    // Keeps the bar on the bottom edge. With a height of 271 it begins at 252, below the last
    // check box row, which ends at 245 (228 + 17).
    hintLine_->setGeometry(0, height() - 19, width(), 19);

    // The tab order is the order of the form's rows: the column count comes before the pixel
    // limit, though it stands below it.
    QWidget* tabOrder[] = {
        listNameEdit_,    columnsEdit_,       maxPixelEdit_,        reducedImagesCheck_,
        sourceListCheck_, sourceColumnsEdit_, sourceMaxPixelEdit_,  alwaysCreateCheck_,
        continuousCheck_, zoomImageCheck_,    moreImageTypesCheck_, nextPrevCheck_,
        imageInfoCheck_,  imageSizeCheck_,    fileSizeCheck_,       fileDateCheck_,
        fileTimeCheck_,   startButton_,       settingsOnlyButton_,  cancelButton_};
    // Links neighbours pairwise, so the 20 entries need 19 calls; the bound i + 1 keeps the second
    // index inside the array. A new control needs an entry in the array to get its place in the
    // chain.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    hintLine_->setFocusPolicy(Qt::NoFocus);
    listNameEdit_->setFocus();

    // clicked is emitted for the user's clicks but not for setChecked, so filling the controls
    // runs none of these rules; FillControls has to call them itself.
    connect(reducedImagesCheck_, &QCheckBox::clicked, this, &TSettingForm::ApplyReducedImagesRule);
    connect(sourceListCheck_, &QCheckBox::clicked, this, &TSettingForm::ApplySourceListRule);
    connect(fileDateCheck_, &QCheckBox::clicked, this, &TSettingForm::ApplyDateRule);
    // Each accepting button saves and then closes the dialog with its result.
    connect(settingsOnlyButton_, &QPushButton::clicked, this, [this] {
        // Saving comes before done(), so the settings are already updated when exec() returns to
        // the caller.
        SaveSettings();
        done(SettingsOnly);
    });
    connect(startButton_, &QPushButton::clicked, this, [this] {
        SaveSettings();
        done(Start);
    });
    // Rejecting skips SaveSettings, so edits in the controls are dropped and the settings keep
    // their former values.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // Mouse moves: the check boxes show their hints; the background and the controls below empty
    // the line; every other control leaves it as it is. No move passes on to the background.
    const std::pair<QCheckBox*, QString> checkBoxHints[] = {
        {reducedImagesCheck_, tr("一つ下のﾌｫﾙﾀﾞに画像とﾘｽﾄが作成されます。")},
        {nextPrevCheck_, tr("5桁の数値のﾌｫﾙﾀを指定した場合のみ有効です。")},
        {imageSizeCheck_, tr("画像ｻｲｽﾞをﾋﾟｸｾﾙ単位で表示します。")},
        {fileSizeCheck_, tr("ﾌｧｲﾙｻｲｽﾞをﾊﾞｲﾄ単位で表示します。")},
        {zoomImageCheck_, tr("指定ｻｲｽﾞより小さい画像は拡大してﾘｽﾄ作成します。")},
        {continuousCheck_, tr("5桁の数値ﾌｫﾙﾀﾞをまたがって連続に作成します。")},
        {alwaysCreateCheck_, tr("作成済み画像ﾌｧｲﾙが存在しても作成します。")},
        {imageInfoCheck_, tr("画像ﾌｧｲﾙのﾀｲﾌﾟを表示します。")},
        {sourceListCheck_, tr("大きい画像ﾘｽﾄも同時に作成する時に使用します。")},
        // Only Safari shows HEIC: on a page of the images themselves they are broken elsewhere.
        {moreImageTypesCheck_, tr("元画像のﾘｽﾄのHEIC画像はSafariでのみ表示されます。")},
    };
    for (const auto& [box, hint] : checkBoxHints)
        hints_[box] = hint;
    // An entry with an empty string clears the line, while a control with no entry, such as the
    // list name edit, leaves the last hint standing. The two cases must stay distinct in the map.
    for (QWidget* emptying : std::initializer_list<QWidget*>{
             this, sourceMaxPixelLabel_, sourceColumnsLabel_, listContentsGroup_, fileDateCheck_,
             fileTimeCheck_, sourceColumnsEdit_, sourceMaxPixelEdit_, cancelButton_})
        hints_[emptying] = QString();
    // findChildren searches recursively, so the check boxes inside the group are included. A
    // control created after this loop would get neither tracking nor the filter.
    for (QWidget* control : findChildren<QWidget*>()) {
        // Without tracking, Qt delivers moves only while a mouse button is held down.
        control->setMouseTracking(true);
        // Otherwise a move that a control does not accept would go on to the dialog, whose own
        // entry in the map would clear the hint just shown.
        control->setAttribute(Qt::WA_NoMousePropagation);
        control->installEventFilter(this);
    }
    // findChildren does not return the dialog itself, so it is set up separately.
    setMouseTracking(true);
    installEventFilter(this);
}

// Copies the settings into the controls without checking them, then brings the enabled states in
// line with the check marks just set.
void TSettingForm::FillControls() {
    CentreDialogOver(this, owner_);

    listNameEdit_->setText(FromPath(settings_.HTMLListName));
    maxPixelEdit_->setText(NumberText(settings_.MaxPixel));
    columnsEdit_->setText(NumberText(settings_.MaxColumn));
    sourceColumnsEdit_->setText(NumberText(settings_.SubImageColmn));
    sourceMaxPixelEdit_->setText(NumberText(settings_.SubImageMaxSize));
    reducedImagesCheck_->setChecked(settings_.MakeSmallImage);
    nextPrevCheck_->setChecked(settings_.NextPrevIndex);
    imageSizeCheck_->setChecked(settings_.DisplayImageSize);
    fileSizeCheck_->setChecked(settings_.DisplayFileSize);
    zoomImageCheck_->setChecked(settings_.ZoomImage);
    continuousCheck_->setChecked(settings_.ContinueMaked);
    alwaysCreateCheck_->setChecked(settings_.ImageSurelyCreate);
    imageInfoCheck_->setChecked(settings_.ImageInfo);
    sourceListCheck_->setChecked(settings_.MakeSmallImageAndOrgImageList);
    fileDateCheck_->setChecked(settings_.DisplayDateTime);
    fileTimeCheck_->setChecked(settings_.DisplayTime);
    moreImageTypesCheck_->setChecked(settings_.MoreImageTypes);

    // Runs after all the check marks are set, since the rules read them. This call also runs the
    // source list rule, so only the date rule is left to call.
    ApplyReducedImagesRule();
    ApplyDateRule();
}

// Changes only what is enabled, never what is checked, so a choice comes back when reduced images
// are switched on again. The source list box must get its enabled state before the last call,
// which reads it.
void TSettingForm::ApplyReducedImagesRule() {
    const bool reduced = reducedImagesCheck_->isChecked();
    alwaysCreateCheck_->setEnabled(reduced);
    sourceListCheck_->setEnabled(reduced);
    ApplySourceListRule();
}

// The box must be both checked and enabled: with reduced images off, a check mark left in it does
// not open the column and pixel edits.
void TSettingForm::ApplySourceListRule() {
    // isEnabled() would also look at the dialog; the rule asks only for the box's own state.
    const bool second = sourceListCheck_->isChecked() && sourceListCheck_->isEnabledTo(this);
    for (QWidget* control : std::initializer_list<QWidget*>{
             sourceMaxPixelLabel_, sourceColumnsLabel_, sourceColumnsEdit_, sourceMaxPixelEdit_})
        control->setEnabled(second);
}

// The time box keeps its check mark while disabled, so switching the date off and on again
// restores the earlier choice.
void TSettingForm::ApplyDateRule() {
    fileTimeCheck_->setEnabled(fileDateCheck_->isChecked());
}

// Reads disabled controls too. With reduced images off and the source list still checked,
// MakeSmallImage is stored as false and MakeSmallImageAndOrgImageList as true.
void TSettingForm::SaveSettings() {
    // Starting from a copy lets any field not assigned below keep its value, and the shared object
    // changes only once every control has been read.
    ListSettings edited = settings_;
    edited.HTMLListName = ToPath(listNameEdit_->text());
    edited.MaxPixel = NumberOf(maxPixelEdit_);
    edited.MaxColumn = NumberOf(columnsEdit_);
    edited.MakeSmallImage = reducedImagesCheck_->isChecked();
    edited.NextPrevIndex = nextPrevCheck_->isChecked();
    edited.DisplayImageSize = imageSizeCheck_->isChecked();
    edited.DisplayFileSize = fileSizeCheck_->isChecked();
    edited.ZoomImage = zoomImageCheck_->isChecked();
    edited.ContinueMaked = continuousCheck_->isChecked();
    edited.ImageSurelyCreate = alwaysCreateCheck_->isChecked();
    edited.ImageInfo = imageInfoCheck_->isChecked();
    edited.MakeSmallImageAndOrgImageList = sourceListCheck_->isChecked();
    edited.SubImageColmn = NumberOf(sourceColumnsEdit_);
    edited.SubImageMaxSize = NumberOf(sourceMaxPixelEdit_);
    edited.DisplayDateTime = fileDateCheck_->isChecked();
    edited.DisplayTime = fileTimeCheck_->isChecked();
    edited.MoreImageTypes = moreImageTypesCheck_->isChecked();
    // settings_ refers to the caller's object, so the new values are visible there at once, before
    // they are stored in the profile.
    settings_ = edited;
    // Every key is written each time, in the dialog's order, changed or not.
    StoreListSettings(profile_, settings_);
}

void TSettingForm::ShowHint(const QString& hint) {
    hintLine_->SetSimpleText(hint);
}

// Only observes: the event goes on to the base class whether or not a hint was set, so the
// controls still handle their mouse moves.
bool TSettingForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const auto found = hints_.find(watched);
        if (found != hints_.end()) {
            // A disabled window takes no mouse input; a disabled label is part of the
            // background, which empties the line.
            auto* control = qobject_cast<QWidget*>(watched);
            // Filters see moves even for disabled controls, so the state is tested here. With the
            // source list off, its column edit leaves the line alone, but the label beside it
            // still empties the line.
            const bool takesInput = control == nullptr || control == this || control->isEnabled() ||
                                    qobject_cast<QLabel*>(control);
            if (takesInput)
                ShowHint(found->second);
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lister::gui
