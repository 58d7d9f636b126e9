#include "shared/profile.h"

#include "shared/ini_file.h"

namespace shared {

namespace {

// Section, entry, default and written texts are held to 255 bytes, as INI files written by
// earlier versions expect; longer texts are cut rather than refused.
std::string Limited(const std::string& text) {
    return text.substr(0, kProfileTextLimit);
}

} // namespace

void TProfile::SetDefaultText(const std::string& text) {
    defaultText_ = Limited(text);
}
void TProfile::SetEntry(const std::string& text) {
    entry_ = Limited(text);
}
// Paths here have no 260-byte limit, and a cut path would name another file.
void TProfile::SetFileName(const std::string& text) {
    fileName_ = text;
}
void TProfile::SetSection(const std::string& text) {
    section_ = Limited(text);
}

std::string TProfile::Text() const {
    if (section_.empty() || entry_.empty() || fileName_.empty())
        return {};
    return ReadProfileString(fileName_, section_, entry_, defaultText_);
}

void TProfile::SetText(const std::string& text) {
    if (section_.empty() || entry_.empty() || fileName_.empty())
        return;
    // A failed write is not the caller's concern: the program goes on as if it had been saved,
    // and the file keeps its old contents.
    (void)WriteProfileString(fileName_, section_, entry_, Limited(text));
}

int32_t TProfile::Value() const {
    return ProfileValueFromText(Text());
}

void TProfile::SetValue(int32_t value) {
    SetText(std::to_string(value));
}

bool TProfile::State() const {
    return IsProfileTrueWord(Text());
}

void TProfile::SetState(bool state) {
    SetText(state ? "True" : "False");
}

void TProfile::SetTexts(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (section_.empty() || fileName_.empty())
        return;
    std::vector<ProfileEntry> written;
    written.reserve(entries.size());
    for (const auto& [entry, text] : entries)
        if (!entry.empty()) // as SetText with an empty Entry, which writes nothing
            written.push_back({Limited(entry), Limited(text)});
    (void)WriteProfileStrings(fileName_, section_, written);
}

std::map<std::size_t, std::string> TProfile::NumberedTexts(std::string_view entryBefore,
                                                           std::string_view entryAfter) const {
    if (section_.empty() || fileName_.empty())
        return {};
    return ReadNumberedProfileStrings(fileName_, section_, entryBefore, entryAfter);
}

} // namespace shared
