// TFormAboutDlg: the version box of Mirvane, centred over the main window when shown.
#pragma once

#include <QDialog>

class QPushButton;

namespace copier::gui {

class TFormAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFormAboutDlg(QWidget* owner);

    QPushButton* OKButton() const { return okButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* okButton_ = nullptr;
};

} // namespace copier::gui
