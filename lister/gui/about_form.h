// The About box: the program's name, icon and version.
#pragma once

#include <QDialog>

namespace lister::gui {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // Centred over `owner`.
    explicit TAboutForm(QWidget* owner);
};

} // namespace lister::gui
