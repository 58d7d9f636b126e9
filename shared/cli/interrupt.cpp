#include "shared/cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace shared::cli {

namespace {

// The signal may arrive on any thread of the process (a job's worker as well as the main
// thread), so the flag is a lock-free atomic rather than a volatile sig_atomic_t: safe in a
// signal handler and read without a race from the thread that polls it.
std::atomic<int> interruptCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

extern "C" void OnInterrupt(int signalNumber) {
    if (interruptCount.exchange(1) > 0)
        _exit(128 + signalNumber); // asked twice: the user wants out now
}

} // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() {
    return interruptCount.load() != 0;
}

} // namespace shared::cli
