// Reads and writes one keyed value of an INI file by the rules of the classic private-profile
// functions: sections in brackets, "key=value" lines, letter case ignored for A-Z, blanks around
// names and values dropped, one pair of enclosing quotes dropped from a value.
#pragma once

#include <optional>
#include <string>

namespace shared {

// The longest text a value read, a name or a default can hold (a 256-byte buffer in the original
// platform functions). Longer texts are cut to this many bytes.
inline constexpr std::size_t kProfileTextLimit = 255;

// The value of `key` in `section` of the file, or `defaultText` with its trailing blanks removed
// when the file, the section or the key does not exist. Never more than kProfileTextLimit bytes.
std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultText);

// Writes `key=value` into `section`: replaces an existing entry in place, adds a missing entry
// after the last entry of its section, adds a missing section at the end, creates a missing file.
// Every other line keeps its bytes. The file is replaced atomically. False when it could not be
// written; the old file is then left as it was.
bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value);

// The integer rule of a profile value: optional leading spaces, then a signed decimal in the
// 32-bit range, or an unsigned hexadecimal with prefix $, x, X, 0x or 0X (at most 8 significant
// digits, two's complement). Nothing may follow. Empty when the text is not such a number.
std::optional<int32_t> ParseProfileInteger(const std::string& text);

// "TRUE" or "YES" with a-z folded to capitals, or exactly "1".
bool IsProfileTrueWord(const std::string& text);

// ParseProfileInteger, falling back to 1 for a true word and 0 otherwise.
int32_t ProfileValueFromText(const std::string& text);

} // namespace shared
