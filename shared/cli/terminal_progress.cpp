/*
 * Draws a one-line progress bar on standard error and erases it again. Whether standard error is a
 * terminal is decided once, at construction; when it is not, Update and Clear do nothing. Update
 * rewrites the same row and notes that a line is showing, and Clear, which the destructor also
 * runs, erases only when that note is set.
 */
#include "shared/cli/terminal_progress.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "shared/cli/escaped_text.h"

namespace shared::cli {

namespace {

// Asked again for each redraw, so a resized window takes effect at the next one. A failed query or
// a width below 20, including 0, counts as 80 columns.
int TerminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

} // namespace

TerminalProgress::TerminalProgress() : enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    Clear();
}

void TerminalProgress::Update(const std::string& label, int64_t done, int64_t total,
                              const std::string& detail) {
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw, a draw after Clear and the final one (done equal to total) skip the limit,
    // so a short job still shows and the bar can end full.
    if (shown_ && done != total && now - lastDraw_ < std::chrono::milliseconds(100))
        return;
    lastDraw_ = now;
    constexpr int kBarWidth = 20;
    // Clamping `done` to 0..total keeps `filled` within 0..20, so neither string length below goes
    // negative: 5 of 8 gives 5 * 20 / 8 = 12. A total of 0 gives an empty bar instead of a
    // division by zero.
    const int filled = total > 0 ? static_cast<int>((done < 0       ? 0
                                                     : done > total ? total
                                                                    : done) *
                                                    kBarWidth / total)
                                 : 0;
    std::string line = label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
                       std::to_string(done) + "/" + std::to_string(total) + " " +
                       EscapeControlBytes(detail); // a name must not drive the terminal
    // One column stays free so that the line does not wrap; "\r" returns only to the start of the
    // current row and would leave a wrapped row behind.
    const auto width = static_cast<std::size_t>(TerminalWidth() - 1);
    if (line.size() > width)
        line.resize(
            width); // may cut a multi-byte character; the terminal shows a stray byte at worst
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void TerminalProgress::Clear() {
    if (enabled_ && shown_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace shared::cli
