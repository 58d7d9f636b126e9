// Number reading and writing shared by the settings dialogs, the copy-list file and the pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

// Reads a decimal the lenient way of the settings dialogs and the copy-list file: leading white
// space (blank, tab, line breaks) is skipped, one "+" or "-" may follow, then digits up to the
// first non-digit; the rest is ignored. Digits accumulate as value * 10 + digit modulo 2^32 with
// no range check, and "-" negates the result modulo 2^32. No digits give 0.
// `consumed`, when given, receives the number of bytes read up to the first one not taken.
uint32_t ReadWrappingDecimal(std::string_view text, std::size_t* consumed = nullptr);

// The same number seen as a signed 32-bit value (two's complement), as a dialog stores it.
inline int32_t ReadDialogNumber(std::string_view text) {
    return static_cast<int32_t>(ReadWrappingDecimal(text));
}

// Splits a copy-list line at commas (a run of commas is one separator, leading commas are
// skipped) and reads each field with ReadWrappingDecimal. At most `maxFields` fields are read.
std::vector<uint32_t> ReadCommaFields(std::string_view line, std::size_t maxFields);
// The same into `fields` (room for `maxFields`), without allocating; returns how many were read.
std::size_t ReadCommaFields(std::string_view line, uint32_t* fields, std::size_t maxFields);

// Decimal digits grouped by threes with commas: 0 -> "0", 1234567 -> "1,234,567", -1234 ->
// "-1,234".
std::string GroupThousands(int64_t value);

} // namespace shared
