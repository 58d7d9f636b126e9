// TFormCopySettingDlg: the copy settings dialog. It shows a working copy of the settings record
// and of both extension lists, and writes them to the record and the INI only when it is left
// with "ｺﾋﾟｰ開始" (start) or "設定のみ" (settings only); "ｷｬﾝｾﾙ" leaves everything as it was.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <string>
#include <vector>

#include "copier/core/copy_settings.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace shared {
class TProfile;
}

namespace copier::gui {

// A check box that reports mouse presses and releases around its own toggling, and a click
// made with the keyboard as one press-and-release.
class TTitleCheckBox : public QCheckBox {
    Q_OBJECT
public:
    TTitleCheckBox(const QString& text, QWidget* parent);

signals:
    void MouseDown();
    void MouseUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool mouseHeld_ = false;
};

class TFormCopySettingDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog's three results. The start result is QDialog::Accepted and the cancel result
    // QDialog::Rejected; "設定のみ" ends with a third value.
    enum Result {
        CancelResult = QDialog::Rejected,
        StartResult = QDialog::Accepted,
        SettingsOnlyResult = 2
    };

    // `settings` and `profile` belong to the main window; nothing is written to them before the
    // store step.
    TFormCopySettingDlg(QWidget* owner, CopySettings& settings, shared::TProfile& profile);

    // The start button, whose caption the list command changes to "ﾘｽﾄ作成".
    QPushButton* StartButton() const { return startButton_; }

    void SetImageGroupEnabled(bool enabled);
    void SetOtherFilesGroupEnabled(bool enabled);
    // The store step of both "ｺﾋﾟｰ開始" and "設定のみ".
    void StoreSettings();

    // The two extension lists' entries, top to bottom.
    std::vector<std::string> ExcludedExtensions() const;
    std::vector<std::string> SearchExtensions() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowSettings();
    // Stores the settings and ends with `result`, unless a value the job would refuse is in a
    // field: then that is said, the field has the focus and the dialog stays open.
    void StoreAndClose(Result result);
    void ImageTitlePressed();
    void ImageTitleReleased();
    void OtherFilesTitlePressed();
    void OtherFilesTitleReleased();
    void LoadSearchList();
    void SaveSearchList();

    CopySettings& settings_;
    shared::TProfile& profile_;
    QString shownDestFolderNumber_; // the moving numbers as the dialog showed them
    QString shownRenameNumber_;

    TTitleCheckBox* imageCopyTitle_ = nullptr;
    TTitleCheckBox* otherFilesTitle_ = nullptr;
    QRadioButton* largeImagesRadio_ = nullptr;
    QRadioButton* smallImagesRadio_ = nullptr;
    QLineEdit* imageSizeEdit_ = nullptr;
    QLineEdit* destFolderNumberEdit_ = nullptr;
    QLineEdit* filesInFolderEdit_ = nullptr;
    QLineEdit* excludedExtensionEdit_ = nullptr;
    QLineEdit* renameNumberEdit_ = nullptr;
    QLineEdit* renumberDigitEdit_ = nullptr;
    QLineEdit* errorSizeXEdit_ = nullptr;
    QLineEdit* errorSizeYEdit_ = nullptr;
    QLineEdit* searchExtensionEdit_ = nullptr;
    QCheckBox* underMadeFolderCheck_ = nullptr;
    QCheckBox* noExtensionNoCopyCheck_ = nullptr;
    QCheckBox* renameNumberCheck_ = nullptr;
    QCheckBox* moreImageTypesCheck_ = nullptr;
    QListWidget* excludedExtensionList_ = nullptr;
    QListWidget* searchExtensionList_ = nullptr;
    QToolButton* addExcludedButton_ = nullptr;
    QToolButton* addSearchButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* settingsOnlyButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* loadSearchListButton_ = nullptr;
    QPushButton* saveSearchListButton_ = nullptr;
    std::vector<QWidget*> imageGroup_;
    std::vector<QWidget*> otherFilesGroup_;
};

// Puts `text` into a list box at its place in ascending order with A-Z case ignored, after any
// entries equal to it.
void AddSorted(QListWidget* listBox, const std::string& text);

} // namespace copier::gui
