// The About box: the program's name, icon and version.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace lister::gui {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    void FormCreate();

private:
    QWidget* owner_;
    QLabel* Label1;
    QLabel* Image1;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label3;
    QPushButton* BitBtn1;
};

} // namespace lister::gui
