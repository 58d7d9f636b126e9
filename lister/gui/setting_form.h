// The creation settings dialog: every field of ListSettings, the dependencies between its check
// boxes, a hint line for the option under the mouse, and saving into ListSettings and the INI.
#pragma once

#include <QDialog>
#include <map>

#include "shared/gui/forward.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shared {
class TProfile;
}

namespace lister {
struct ListSettings;
}

namespace lister::gui {

class InlineCaptionGroupBox;

class TSettingForm : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended; the create command reads it from exec().
    enum Result { Cancelled = QDialog::Rejected, Start = QDialog::Accepted, SettingsOnly = 2 };

    // The dialog edits `settings` and saves them through `profile`; both belong to the main
    // window `owner`, over which the dialog centres itself.
    TSettingForm(ListSettings& settings, shared::TProfile& profile, QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Centres the dialog, fills the controls from the settings and applies the dependencies.
    void FillControls();
    // Saves every setting from the controls into ListSettings and the INI.
    void SaveSettings();
    // The dependencies between the check boxes: reduced images enable "always create" and the
    // list of the source images (then that list's rule runs); the list of the source images,
    // checked and enabled, enables its column count and pixel limit; the date enables the time.
    void ApplyReducedImagesRule();
    void ApplySourceListRule();
    void ApplyDateRule();
    void ShowHint(const QString& hint);

    ListSettings& settings_;
    shared::TProfile& profile_;
    QWidget* owner_;

    QLineEdit* listNameEdit_ = nullptr;
    QLineEdit* columnsEdit_ = nullptr;
    QLineEdit* maxPixelEdit_ = nullptr;
    QCheckBox* reducedImagesCheck_ = nullptr;
    QCheckBox* sourceListCheck_ = nullptr;
    QLabel* sourceColumnsLabel_ = nullptr;
    QLineEdit* sourceColumnsEdit_ = nullptr;
    QLabel* sourceMaxPixelLabel_ = nullptr;
    QLineEdit* sourceMaxPixelEdit_ = nullptr;
    QCheckBox* alwaysCreateCheck_ = nullptr;
    QCheckBox* continuousCheck_ = nullptr;
    QCheckBox* zoomImageCheck_ = nullptr;
    InlineCaptionGroupBox* listContentsGroup_ = nullptr;
    QCheckBox* nextPrevCheck_ = nullptr;
    QCheckBox* imageInfoCheck_ = nullptr;
    QCheckBox* imageSizeCheck_ = nullptr;
    QCheckBox* fileSizeCheck_ = nullptr;
    QCheckBox* fileDateCheck_ = nullptr;
    QCheckBox* fileTimeCheck_ = nullptr;
    QCheckBox* moreImageTypesCheck_ = nullptr;
    QCheckBox* modernPageCheck_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* settingsOnlyButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    shared::gui::TStatusBar* hintLine_ = nullptr;

    // What a mouse move over each watched control does: show its hint, or empty the line.
    std::map<const QObject*, QString> hints_;
};

} // namespace lister::gui
