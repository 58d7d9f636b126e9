// How a window runs its commands: a failure escaping a command handler is shown over the window
// and the window carries on, and a job (a list run, a copy, a list load or save) marks the window
// busy for exactly as long as it runs, so that a second one is refused, however it ends.
#pragma once

#include <functional>

class QWidget;

namespace shared::gui {

class CommandGuard {
public:
    // `allocationFailure` is what the window shows when memory runs out; without it that
    // failure is shown like any other, in an error box with the exception's own text.
    explicit CommandGuard(QWidget* window, std::function<void()> allocationFailure = {});

    // Runs a command handler. An exception leaving it is shown in an error box titled like the
    // window, its text decoded the way file names are, since it often names a file.
    void Run(const std::function<void()>& command);

    // True while a Job lives.
    bool Busy() const { return busy_; }

    // One job at a time: the window is busy for the scope's life, and `whileRunning` (given
    // true on entry, false on the way out) locks whatever must not change under the job. Both
    // are undone however the scope is left, an exception included.
    class Job {
    public:
        explicit Job(CommandGuard& guard, std::function<void(bool running)> whileRunning = {});
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    private:
        CommandGuard& guard_;
        std::function<void(bool)> whileRunning_;
        bool wasBusy_; // a job inside another leaves the window busy with the outer one
    };

private:
    QWidget* window_;
    std::function<void()> allocationFailure_;
    bool busy_ = false;
};

} // namespace shared::gui
