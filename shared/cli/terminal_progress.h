// One progress line on standard error, redrawn in place, shown only when standard error is a
// terminal (a redirected run keeps its log clean). Redraws are limited to about ten a second so
// that printing never slows a job over a large folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace shared::cli {

class TerminalProgress {
public:
    TerminalProgress();
    ~TerminalProgress(); // ends the line so later output starts on a fresh one

    bool Enabled() const { return enabled_; }
    // `label` is shown before a bar of `done` out of `total`; `detail` after it, its control
    // bytes escaped (EscapeControlBytes), cut to fit.
    void Update(const std::string& label, int64_t done, int64_t total, const std::string& detail);
    // Clears the progress line (before printing a message of its own).
    void Clear();

private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace shared::cli
