// Numbered folders: named by a number formatted with "%05d" (at least five digits, zero-padded,
// so 100000 follows 99999 and -1 becomes "-0001"). The copier makes them, the list maker walks
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shared {

std::string NumberedFolderName(int64_t number);

// The number at the start of a folder name: its leading decimal digits (no sign, no blanks),
// 0 when there are none. Digits beyond the 32-bit range wrap modulo 2^32 like the original reader.
int32_t LeadingNumber(std::string_view name);

} // namespace shared
