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
    QPushButton* StartButton() const { return bitBtn1_; }

    void SetImageGroupEnabled(bool enabled);
    void SetOtherFilesGroupEnabled(bool enabled);
    // The store step of both "ｺﾋﾟｰ開始" and "設定のみ".
    void StoreSettings();

    // The two list boxes' entries, top to bottom.
    std::vector<std::string> ListBox1Entries() const;
    std::vector<std::string> ListBox2Entries() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormShow();
    void BitBtn1Click();
    void BitBtn3Click();
    void CheckBox1MouseDown();
    void CheckBox1MouseUp();
    void CheckBox4MouseDown();
    void CheckBox4MouseUp();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void BitBtn4Click();
    void BitBtn5Click();

    CopySettings& settings_;
    shared::TProfile& profile_;

    TTitleCheckBox* checkBox1_ = nullptr;
    TTitleCheckBox* checkBox4_ = nullptr;
    QRadioButton* radioButton1_ = nullptr;
    QRadioButton* radioButton2_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QLineEdit* edit2_ = nullptr;
    QLineEdit* edit3_ = nullptr;
    QLineEdit* edit4_ = nullptr;
    QLineEdit* edit5_ = nullptr;
    QLineEdit* edit6_ = nullptr;
    QLineEdit* edit7_ = nullptr;
    QLineEdit* edit8_ = nullptr;
    QLineEdit* edit9_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QCheckBox* checkBox3_ = nullptr;
    QCheckBox* checkBox5_ = nullptr;
    QListWidget* listBox1_ = nullptr;
    QListWidget* listBox2_ = nullptr;
    QPushButton* bitBtn1_ = nullptr;
    QPushButton* bitBtn2_ = nullptr;
    QPushButton* bitBtn3_ = nullptr;
    QPushButton* bitBtn4_ = nullptr;
    QPushButton* bitBtn5_ = nullptr;
    std::vector<QWidget*> imageGroup_;
    std::vector<QWidget*> otherFilesGroup_;
};

// Puts `text` into a list box at its place in ascending order with A-Z case ignored, after any
// entries equal to it.
void AddSorted(QListWidget* listBox, const std::string& text);

} // namespace copier::gui
