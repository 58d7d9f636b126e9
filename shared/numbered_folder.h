// Numbered folders: named by a number formatted with "%05d" (at least five digits, zero-padded,
// so 100000 follows 99999 and -1 becomes "-0001"). The copier makes them, the list maker walks
// them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace shared {

std::string NumberedFolderName(int64_t number);

// The largest folder number: the list maker counts in 64 bits and has no number after this one.
inline constexpr int64_t kLastFolderNumber = std::numeric_limits<int64_t>::max();

// The number at the start of a folder name: its leading decimal digits (no sign, no blanks),
// 0 when there are none. Read in the same 64 bits the list maker counts in, so every name it
// makes reads back as its own number; a digit run beyond that range reads as kLastFolderNumber.
int64_t LeadingNumber(std::string_view name);

} // namespace shared
