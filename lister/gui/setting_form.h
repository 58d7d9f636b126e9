// The creation settings dialog: every field of ListSettings, the dependencies between its check
// boxes, a hint line for the option under the mouse, and saving into ListSettings and the INI.
#pragma once

#include <QDialog>
#include <map>

#include "shared/gui/forward.h"

class QCheckBox;
class QGroupBox;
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

class TSettingForm : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended; the create command reads it from exec().
    enum Result { Cancelled = QDialog::Rejected, Start = QDialog::Accepted, SettingsOnly = 2 };

    // The dialog edits `settings` and saves them through `profile`; both belong to the main
    // window `owner`, over which the dialog centres itself.
    TSettingForm(ListSettings& settings, shared::TProfile& profile, QWidget* owner);

    void FormCreate();
    // Saves every setting from the controls into ListSettings and the INI.
    void BitBtn1Click();
    void BitBtn3Click();
    void CheckBox1Click();
    void CheckBox9Click();
    void CheckBox10Click();
    void FormMouseMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowHint(const QString& hint);

    ListSettings& settings_;
    shared::TProfile& profile_;
    QWidget* owner_;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox5;
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox7;
    QCheckBox* CheckBox8;
    QCheckBox* CheckBox9;
    QCheckBox* CheckBox10;
    QCheckBox* CheckBox11;
    QGroupBox* GroupBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    shared::gui::TStatusBar* StatusBar1;

    // What a mouse move over each watched control does: show its hint, or empty the line.
    std::map<const QObject*, QString> hints_;
};

} // namespace lister::gui
