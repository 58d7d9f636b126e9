#include "shared/gui/file_dialog_look.h"

#include "shared/gui/screen_fit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

namespace shared::gui {

namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 460;

} // namespace

void SetUpFileDialog(QFileDialog* dialog) {
    // Qt's own dialog, so that the sizing below applies wherever the program runs.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->resize(kWidth, kHeight);
    RefitWhenShown(dialog);
    // The name column takes what the others leave; date, size and type keep their width.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The completion popup is a window of its own: closed with the dialog however it ends.
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QObject::connect(dialog, &QDialog::finished, dialog, [nameEdit] {
        if (nameEdit != nullptr && nameEdit->completer() != nullptr)
            nameEdit->completer()->popup()->hide();
    });
}

} // namespace shared::gui
