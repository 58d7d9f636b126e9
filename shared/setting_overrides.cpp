#include "shared/setting_overrides.h"

#include <algorithm>

#include "shared/ascii_case.h"
#include "shared/ini_file.h"

namespace shared {

namespace {

// The overrides are one section of their own; its name never leaves this file.
constexpr std::string_view kSection = "Overrides";

} // namespace

bool SettingOverrides::Add(std::string_view key, std::string_view value) {
    std::optional<std::string> lines = ProfileContentsWithEntry(lines_, kSection, key, value);
    if (!lines)
        return false;
    lines_ = std::move(*lines);
    keys_.emplace_back(key);
    return true;
}

std::optional<std::string> SettingOverrides::Find(std::string_view key) const {
    const bool named = std::any_of(keys_.begin(), keys_.end(), [&](const std::string& held) {
        return EqualsIgnoreAsciiCase(held, key);
    });
    if (!named)
        return std::nullopt;
    return LookUpProfileString(lines_, kSection, key, "");
}

} // namespace shared
