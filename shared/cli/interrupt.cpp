#include "shared/cli/interrupt.h"

#include <csignal>
#include <unistd.h>

namespace shared::cli {

namespace {

volatile std::sig_atomic_t interruptCount = 0;

extern "C" void OnInterrupt(int signalNumber) {
    if (interruptCount > 0)
        _exit(128 + signalNumber); // asked twice: the user wants out now
    interruptCount = 1;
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
    return interruptCount != 0;
}

} // namespace shared::cli
