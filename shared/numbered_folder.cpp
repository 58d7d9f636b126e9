/*
 * Formats folder numbers and reads them back from the start of a name, stopping at the largest
 * 64-bit value.
 */
#include "shared/numbered_folder.h"

#include <cinttypes>
#include <cstdio>

namespace shared {

std::string NumberedFolderName(int64_t number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%05" PRId64, number);
    return buffer;
}

int64_t LeadingNumber(std::string_view name) {
    int64_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Tested before multiplying, because signed overflow would be undefined.
        if (value > (kLastFolderNumber - digit) / 10)
            return kLastFolderNumber; // more digits would only make it larger
        value = value * 10 + digit;
    }
    return value;
}

} // namespace shared
