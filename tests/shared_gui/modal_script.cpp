#include "tests/shared_gui/modal_script.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <memory>

namespace guitest {

namespace {

// How often the scripts look for a new modal window.
constexpr int kPollMilliseconds = 5;
// An answer that has not closed its window by then never will.
constexpr qint64 kAnswerLimitMilliseconds = 5000;
// A modal window nobody answers is given this long before it fails the test: enough for a test
// that opens one itself and closes it a moment later.
constexpr qint64 kUnansweredLimitMilliseconds = 10000;

// The scripts alive, the newest last: only it answers.
std::vector<ModalScript*>& LiveScripts() {
    static std::vector<ModalScript*> scripts;
    return scripts;
}

std::string Describe(QWidget* modal) {
    return std::string(modal->metaObject()->className()) + " \"" +
           modal->windowTitle().toStdString() + "\"";
}

void Dismiss(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

ModalScript::ModalScript() {
    LiveScripts().push_back(this);
    timer_.setInterval(kPollMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

ModalScript::~ModalScript() {
    timer_.stop();
    std::erase(LiveScripts(), this);
}

bool ModalScript::AnyWatching() {
    return !LiveScripts().empty();
}

void ModalScript::Poll() {
    if (LiveScripts().back() != this)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    if (modal == answering_) {
        // An answer that did not close its window would leave the test waiting for ever.
        if (answeredAt_.elapsed() > kAnswerLimitMilliseconds) {
            ADD_FAILURE() << "modal window " << Describe(modal) << " stayed open after its answer";
            answering_ = nullptr;
            Dismiss(modal);
        }
        return;
    }
    if (next_ < steps_.size() && modal->inherits(steps_[next_].className)) {
        answering_ = modal;
        answeredAt_.start();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // The same dialog object may be shown again later (a window keeps its file dialogs),
            // so it counts as a new one once it has closed.
            QObject::connect(
                dialog, &QDialog::finished, &timer_,
                [this, dialog] {
                    if (answering_ == dialog)
                        answering_ = nullptr;
                },
                Qt::SingleShotConnection);
        }
        const Step& step = steps_[next_++];
        step.answer(modal);
        return;
    }
    unexpected_ << QString::fromLatin1(modal->metaObject()->className());
    ADD_FAILURE() << "unexpected modal window " << Describe(modal);
    Dismiss(modal);
}

void FailUnansweredModals() {
    struct Watch {
        QPointer<QWidget> modal;
        QElapsedTimer openSince;
    };
    auto watch = std::make_shared<Watch>();
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [watch] {
        QWidget* modal = QApplication::activeModalWidget();
        if (ModalScript::AnyWatching() || modal == nullptr || !modal->isVisible()) {
            watch->modal = nullptr;
            return;
        }
        if (modal != watch->modal) {
            watch->modal = modal;
            watch->openSince.start();
            return;
        }
        if (watch->openSince.elapsed() > kUnansweredLimitMilliseconds) {
            ADD_FAILURE() << "modal window " << Describe(modal)
                          << " opened with no script to answer it";
            watch->modal = nullptr;
            Dismiss(modal);
        }
    });
    timer->start(100);
}

std::function<void(QMessageBox*)> ReadMessage(SeenMessage& seen) {
    return [&seen](QMessageBox* box) {
        seen.shown = true;
        seen.text = box->text();
        if (!box->buttons().isEmpty())
            box->buttons().front()->click();
        else
            box->close();
    };
}

void ClickMessageBoxButton(QWidget* messageBox, int standardButton) {
    auto* box = qobject_cast<QMessageBox*>(messageBox);
    ASSERT_NE(box, nullptr);
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
    ASSERT_NE(button, nullptr);
    button->click();
}

void ChooseFile(QWidget* fileDialog, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(fileDialog);
    ASSERT_NE(dialog, nullptr);
    // selectFile leaves the name field alone while it has the focus, so the path is typed
    // into the field as a user would.
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    nameField->setText(path);
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept checks the name as a user would
}

void CancelDialog(QWidget* dialog) {
    auto* d = qobject_cast<QDialog*>(dialog);
    ASSERT_NE(d, nullptr);
    d->reject();
}

} // namespace guitest
