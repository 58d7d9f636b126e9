// A window-like holder of a copy list for tests/stress/copier_stress.sh: loads the INI and the
// list as the window does at its start and at "load list", waits until GOFILE exists (while
// command lines copy into the same archive and save the same list), then saves the list as the
// window's "save list" does. Exit status 0 when the save was done.
//
//   mirvane-list-holder INI LIST GOFILE
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "copier/core/copy_job.h"
#include "shared/profile.h"
#include "tests/copier/recording_host.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INI LIST GOFILE\n", argv[0]);
        return 2;
    }
    copiertest::RecordingHost host;
    shared::TProfile profile;
    profile.SetFileName(argv[1]);
    copier::CopyJob job(host, profile);
    job.LoadSettings();
    if (job.LoadCopyList(argv[2]) == copier::CopyListFileStatus::CannotOpen)
        return 2;
    while (::access(argv[3], F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return job.SaveCopyList(argv[2]) == copier::CopyListFileStatus::Done ? 0 : 1;
}
