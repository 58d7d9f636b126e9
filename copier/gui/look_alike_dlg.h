// TFormLookAlikeDlg: the list shown at the end of a job that met look-alikes: each new picture
// beside the archived copy it resembles, both drawn small, with the bits their fingerprints differ
// in and whether the new one was copied.
#pragma once

#include <QDialog>
#include <vector>

#include "copier/core/look_alike_report.h"

class QPushButton;
class QTableWidget;

namespace copier::gui {

class TFormLookAlikeDlg : public QDialog {
    Q_OBJECT
public:
    TFormLookAlikeDlg(QWidget* owner, const std::vector<LookAlikeReport>& reports);

    QTableWidget* Table() const { return table_; }
    QPushButton* OKButton() const { return okButton_; }

    // The side of the square each picture is drawn in.
    static constexpr int kPictureSide = 128;

private:
    QTableWidget* table_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace copier::gui
