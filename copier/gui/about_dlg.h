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
    void FormShow();

    QPushButton* okButton_ = nullptr;
};

// Puts a dialog over its owner: the owner's left edge plus half the difference of the two outer
// widths, and the same with the top edge and the heights (integer halving toward zero).
void CentreOverOwner(QWidget* dialog, const QWidget* owner);

} // namespace copier::gui
