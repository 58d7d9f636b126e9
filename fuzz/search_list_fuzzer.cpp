// The search-list reader on arbitrary bytes: no crash, and a list read and written again reads
// back the same, unless an entry holds a line-end byte (which the format cannot carry).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "copier/core/search_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> entries = copier::ParseSearchList(bytes);
    for (const std::string& entry : entries)
        if (entry.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            std::abort();
    if (copier::ParseSearchList(copier::FormatSearchList(entries)) != entries)
        std::abort();
    return 0;
}
