// Settings given as KEY=VALUE pairs (the command lines' --set), held as the lines an INI file
// would hold. A key named here reads as that line would read from the file: blanks around the
// value and one pair of enclosing quotes dropped, at most 255 bytes, and an empty value is an
// empty text (not the key's default), which for instance ends a numbered list there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

class SettingOverrides {
public:
    // Adds the line KEY=VALUE; a later line for the same key replaces the earlier one. False,
    // with nothing added, when the pair cannot be one INI line (a line break, a key holding "="
    // or starting with ";" or "[", an empty key).
    bool Add(std::string_view key, std::string_view value);

    // The text the key's line gives, or nothing when no line names the key. Key names compare
    // ignoring the case of A-Z, as the INI file's do.
    std::optional<std::string> Find(std::string_view key) const;

    bool Empty() const { return keys_.empty(); }

private:
    std::string lines_; // one section of KEY=VALUE lines
    std::vector<std::string> keys_;
};

} // namespace shared
