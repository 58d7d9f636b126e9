/*
 * Turns exceptions escaping a window's command into error boxes, and keeps a busy flag that Job
 * only sets and restores, so callers must check Busy() before starting one.
 */
#include "shared/gui/command_guard.h"

#include "shared/gui/file_names.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>
#include <new>

namespace shared::gui {

namespace {

void ShowFailure(QWidget* window, const std::exception& error) {
    QMessageBox::critical(window, window->windowTitle(), FromPath(error.what()));
}

} // namespace

CommandGuard::CommandGuard(QWidget* window, std::function<void()> allocationFailure)
    : window_(window), allocationFailure_(std::move(allocationFailure)) {}

void CommandGuard::Run(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::bad_alloc& error) {
        // Caught ahead of std::exception, its base class, which would otherwise take it; anything
        // this callback throws leaves Run.
        if (allocationFailure_)
            allocationFailure_();
        else
            ShowFailure(window_, error);
    } catch (const std::exception& error) {
        ShowFailure(window_, error);
    }
}

CommandGuard::Job::Job(CommandGuard& guard, std::function<void(bool running)> whileRunning)
    : guard_(guard), whileRunning_(std::move(whileRunning)), wasBusy_(guard.busy_) {
    guard_.busy_ = true;
    if (whileRunning_)
        whileRunning_(true);
}

CommandGuard::Job::~Job() {
    // Runs while Busy() is still true, as on entry; a throw here would end the program, since
    // destructors are noexcept.
    if (whileRunning_)
        whileRunning_(false);
    guard_.busy_ = wasBusy_;
}

} // namespace shared::gui
