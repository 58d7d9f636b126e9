#include "shared/dos_time.h"

#include <ctime>

namespace shared {

DosDateTime ToDosDateTime(int64_t unixSeconds) {
    DosDateTime result;
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return result; // out of the C library's range: the earliest DOS time
    const int year = local.tm_year + 1900;
    // The year is the local one, so a moment close to either limit can clamp in one time zone and
    // not in another.
    if (year < 1980)
        return result;
    if (year > 2107)
        return DosDateTime{2107, 12, 31, 23, 59, 58};
    result.Year = year;
    result.Month = local.tm_mon + 1;
    result.Day = local.tm_mday;
    result.Hour = local.tm_hour;
    result.Minute = local.tm_min;
    // The integer division drops the odd second: 37 / 2 * 2 = 36.
    result.Second = (local.tm_sec > 59 ? 59 : local.tm_sec) / 2 * 2; // a leap second folds to 58
    return result;
}

// 2024-03-15 packs as 15 | 3 << 5 | 44 << 9 = 15 + 96 + 22528 = 22639.
uint16_t PackDosDate(const DosDateTime& t) {
    return static_cast<uint16_t>((t.Day & 0x1F) | ((t.Month & 0x0F) << 5) |
                                 (((t.Year - 1980) & 0x7F) << 9));
}

uint16_t PackDosTime(const DosDateTime& t) {
    return static_cast<uint16_t>(((t.Second / 2) & 0x1F) | ((t.Minute & 0x3F) << 5) |
                                 ((t.Hour & 0x1F) << 11));
}

// The fields come back as stored, without a range check: a date word of 0 gives month 0 and day 0
// in 1980.
DosDateTime UnpackDosDateTime(uint16_t date, uint16_t time) {
    DosDateTime t;
    t.Day = date & 0x1F;
    t.Month = (date >> 5) & 0x0F;
    t.Year = ((date >> 9) & 0x7F) + 1980;
    t.Second = (time & 0x1F) * 2;
    t.Minute = (time >> 5) & 0x3F;
    t.Hour = (time >> 11) & 0x1F;
    return t;
}

} // namespace shared
