#include "shared/numbered_folder.h"

#include <cinttypes>
#include <cstdio>

namespace shared {

std::string NumberedFolderName(int64_t number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%05" PRId64, number);
    return buffer;
}

int32_t LeadingNumber(std::string_view name) {
    uint32_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int32_t>(value);
}

} // namespace shared
