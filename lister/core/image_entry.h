// One image of a folder as the list job hands it to the page writer.
#pragma once

#include <cstdint>
#include <string>

namespace lister {

struct ImageEntry {
    std::string ImageName; // the name as listed, no folder part
    int32_t Kind = 0;      // 1 = JPEG, 2 = GIF
    int32_t Width = 0;
    int32_t Height = 0;
    // The file's size in bytes. Kept in 64 bits so files of 4 GiB and more show their size.
    int64_t FileSize = 0;
    // Last-write time in local time, two-second steps.
    int32_t Year = 1980;
    int32_t Month = 1;
    int32_t Day = 1;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
};

} // namespace lister
