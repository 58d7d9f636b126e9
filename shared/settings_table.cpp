/*
 * Connects settings records to an INI file by wrapping a TProfile in reader and writer callbacks,
 * and converts field values to text and back. For a single key an override wins over the profile's
 * text. A numbered list is gathered from one reading of the file, then walked from 0 to the first
 * empty value, with overrides applied at each number. The callbacks hold references, so the
 * profile and the overrides must outlive the readers and writers made from them.
 */
#include "shared/settings_table.h"

#include "shared/ini_file.h"
#include "shared/profile.h"
#include "shared/setting_overrides.h"

namespace shared {

namespace {

constexpr std::string_view kNumberPlace = "%d";

// The profile keeps this key and default afterwards, so each read has to set both before calling
// Text.
std::string ReadThroughProfile(TProfile& profile, const std::string& key,
                               const std::string& defaultText) {
    profile.SetEntry(key);
    profile.SetDefaultText(defaultText);
    return profile.Text();
}

// The numbered keys' texts in one read of the file. Empty when the pattern has no number.
std::map<std::size_t, std::string> NumberedTextsThroughProfile(const TProfile& profile,
                                                               std::string_view pattern) {
    const std::size_t place = pattern.find(kNumberPlace);
    if (place == std::string_view::npos)
        return {};
    // "Item%dName" is split into "Item" and "Name"; only the first "%d" counts as the number's
    // place.
    return profile.NumberedTexts(pattern.substr(0, place),
                                 pattern.substr(place + kNumberPlace.size()));
}

} // namespace

std::vector<std::string> SettingReader::List(std::string_view pattern) const {
    // Unset when the reader was built from a key function alone; the list is then read key by key.
    if (readList_)
        return readList_(pattern);
    return ReadList(*this, pattern);
}

void SettingWriter::Write(const Texts& texts) const {
    // Each constructor sets just one of the two functions, so without the batch function writeKey_
    // is there to call.
    if (writeTexts_) {
        writeTexts_(texts);
        return;
    }
    for (const auto& [key, text] : texts)
        writeKey_(key, text);
}

SettingReader ProfileReader(TProfile& profile) {
    return SettingReader(
        [&profile](const std::string& key, const std::string& defaultText) {
            return ReadThroughProfile(profile, key, defaultText);
        },
        [&profile](std::string_view pattern) {
            return ListFromNumberedTexts(NumberedTextsThroughProfile(profile, pattern), pattern,
                                         nullptr);
        });
}

SettingReader ProfileReader(TProfile& profile, const SettingOverrides& overrides) {
    return SettingReader(
        [&profile, &overrides](const std::string& key, const std::string& defaultText) {
            // An override with an empty text is still found, so the key reads as "" and not as its
            // default.
            if (std::optional<std::string> text = overrides.Find(key))
                return *std::move(text);
            return ReadThroughProfile(profile, key, defaultText);
        },
        [&profile, &overrides](std::string_view pattern) {
            return ListFromNumberedTexts(NumberedTextsThroughProfile(profile, pattern), pattern,
                                         &overrides);
        });
}

SettingWriter ProfileWriter(TProfile& profile) {
    // The whole batch goes to SetTexts, which leaves the profile's current entry alone.
    return SettingWriter(
        [&profile](const SettingWriter::Texts& texts) { profile.SetTexts(texts); });
}

void FieldFromText(std::string& field, const std::string& text) {
    field = text;
}
void FieldFromText(int32_t& field, const std::string& text) {
    field = ProfileValueFromText(text);
}
// Goes by the number, so 2 is yes as well as 1; TProfile::State tests for words instead.
void FieldFromText(bool& field, const std::string& text) {
    field = ProfileValueFromText(text) != 0;
}

std::string FieldText(const std::string& field) {
    return field;
}
std::string FieldText(int32_t field) {
    return std::to_string(field);
}
std::string FieldText(bool field) {
    return field ? "1" : "0";
}

std::string NumberedKey(std::string_view pattern, std::size_t index) {
    std::string key(pattern);
    const std::size_t place = key.find(kNumberPlace);
    if (place != std::string::npos)
        key.replace(place, kNumberPlace.size(), std::to_string(index));
    return key;
}

// Compares the spelling exactly, case included, whereas SettingOverrides::Find ignores the case of
// A-Z.
bool KeyMatchesPattern(std::string_view pattern, std::string_view key) {
    const std::size_t place = pattern.find(kNumberPlace);
    if (place == std::string_view::npos)
        return key == pattern;
    const std::string_view before = pattern.substr(0, place);
    const std::string_view after = pattern.substr(place + kNumberPlace.size());
    // The key must be longer than both fixed parts together: this leaves at least one digit and
    // keeps the two parts from overlapping. "Item%d" therefore refuses plain "Item".
    if (key.size() <= before.size() + after.size() || !key.starts_with(before) ||
        !key.ends_with(after))
        return false;
    // Only the spelling "%d" gives a number: decimal digits, no sign, no leading zero but in "0".
    const std::string_view digits =
        key.substr(before.size(), key.size() - before.size() - after.size());
    // NumberedKey never makes "07", so accepting it would admit a key that no list reads.
    if (digits.size() > 1 && digits.front() == '0')
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::vector<std::string> ReadList(const SettingReader& read, std::string_view pattern) {
    std::vector<std::string> entries;
    for (std::size_t i = 0;; ++i) {
        std::string value = read(NumberedKey(pattern, i), "");
        // A gap ends the list: with keys 0 and 2 filled and 1 missing, only entry 0 is returned.
        if (value.empty())
            return entries;
        entries.push_back(std::move(value));
    }
}

std::vector<std::string> ListFromNumberedTexts(const std::map<std::size_t, std::string>& found,
                                               std::string_view pattern,
                                               const SettingOverrides* overrides) {
    std::vector<std::string> entries;
    for (std::size_t i = 0;; ++i) {
        std::string value;
        std::optional<std::string> overridden;
        // Asked afresh for each number, so an override can replace an entry, fill a gap or extend
        // the list. An empty one ends it: if the file holds 0, 1 and 2 and the override empties 1,
        // one entry remains.
        if (overrides != nullptr && !overrides->Empty())
            overridden = overrides->Find(NumberedKey(pattern, i));
        if (overridden) {
            value = *std::move(overridden);
        } else if (const auto it = found.find(i); it != found.end()) {
            value = it->second;
        }
        if (value.empty())
            return entries;
        entries.push_back(std::move(value));
    }
}

// Adds to what texts already holds. Two entries a and b under "Item%d" become Item0=a, Item1=b and
// an empty Item2. An empty text among the entries would end the list there at the next reading.
void AppendListTexts(SettingWriter::Texts& texts, std::string_view pattern,
                     const std::vector<std::string>& entries) {
    texts.reserve(texts.size() + entries.size() + 1);
    for (std::size_t i = 0; i < entries.size(); ++i)
        texts.emplace_back(NumberedKey(pattern, i), entries[i]);
    texts.emplace_back(NumberedKey(pattern, entries.size()), "");
}

void WriteList(const SettingWriter& write, std::string_view pattern,
               const std::vector<std::string>& entries) {
    SettingWriter::Texts texts;
    AppendListTexts(texts, pattern, entries);
    write.Write(texts);
}

} // namespace shared
