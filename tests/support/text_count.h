// How often a text occurs in another (a page's cells, a line in a program's output).
#pragma once

#include <cstddef>
#include <string_view>

namespace testsupport {

// Every start position counts, so occurrences may overlap.
inline int Count(std::string_view text, std::string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace testsupport
