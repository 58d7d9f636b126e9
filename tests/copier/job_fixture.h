// A copy job for tests: a temporary folder with empty source and destination folders, a
// recording host that answers them, and a job on its own INI there, settings loaded.
#pragma once

#include <string>

#include "copier/core/copy_job.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "tests/support/temp_folder.h"

namespace copiertest {

struct JobFixture {
    testsupport::TempFolder dir;
    RecordingHost host;
    shared::TProfile profile;
    copier::CopyJob job{host, profile};

    JobFixture() {
        host.source = dir / "src";
        host.dest = dir / "dst";
        testsupport::MakeFolders(host.source);
        testsupport::MakeFolders(host.dest);
        profile.SetFileName(dir / "mirvane.INI");
        job.LoadSettings();
    }
};

} // namespace copiertest
