// File times as the MS-DOS date and time fields hold them: local time, two-second steps,
// years 1980 to 2107. Captions and pages show file dates in this form.
#pragma once

#include <cstdint>

namespace shared {

struct DosDateTime {
    int32_t Year = 1980;
    int32_t Month = 1;
    int32_t Day = 1;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0; // always even: an odd second shows as the even second before it
};

// A file's last-write time (seconds since the Unix epoch) in local time, packed and unpacked
// through the DOS fields. Times before 1980 clamp to 1980-01-01 00:00:00, times after 2107
// to 2107-12-31 23:59:58.
DosDateTime ToDosDateTime(int64_t unixSeconds);

// The packed words themselves: date = day | month << 5 | (year - 1980) << 9,
// time = second / 2 | minute << 5 | hour << 11.
uint16_t PackDosDate(const DosDateTime& t);
uint16_t PackDosTime(const DosDateTime& t);
DosDateTime UnpackDosDateTime(uint16_t date, uint16_t time);

} // namespace shared
