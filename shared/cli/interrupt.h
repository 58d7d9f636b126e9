// Ctrl+C for the command-line front ends: the first SIGINT (or SIGTERM) only records the
// request, which the front end's host turns into the job's abort at the job's next test point,
// so the job ends the way the abort command ends it. A second one ends the process at once.
#pragma once

namespace shared::cli {

void InstallInterruptHandler();
bool InterruptRequested();

} // namespace shared::cli
