// One image of a folder as the list job hands it to the page writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/probe/image_probe.h"
#include "lister/core/reduced_file.h"
#include "shared/dos_time.h"

namespace lister {

struct ImageEntry {
    std::string ImageName; // the name as listed, no folder part
    // What the probe found: the kind, the pixel size, and the type texts the caption shows.
    image::ProbeResult Probe;
    // The file's size in bytes. Kept in 64 bits so files of 4 GiB and more show their size.
    int64_t FileSize = 0;
    // Last-write time in local time, two-second steps.
    shared::DosDateTime LastWrite;
    // What is done about the reduced file, when the job decided it ahead of the cell (it hands
    // reduced images to its pool before their cells are written); unset, the page writer looks
    // at the reduced file's place when it writes the cell.
    std::optional<ReducedFileAction> ReducedFile;
};

} // namespace lister
