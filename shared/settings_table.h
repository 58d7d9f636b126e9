// One table per settings record: each INI key once, with its default text and the field of the
// record it fills. The record's defaults, loading at start-up, a settings dialog's store step and
// the command lines' --set all go through the table, so a key's spelling, its default and its kind
// are written in one place.
//
// The table's own order is the order the keys are read in. A step that writes in another order,
// or only some keys, names its keys in an order of its own (a list of key spellings).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace shared {

class TProfile;
class SettingOverrides;

// Gives the text of one key: the stored text, or `defaultText` when the INI holds no such key.
// A numbered list (see ReadList) is read key by key, unless the reader can give a whole list at
// once, as the profile's readers do in one pass over the file.
class SettingReader {
public:
    using KeyFunction =
        std::function<std::string(const std::string& key, const std::string& defaultText)>;
    // The entries of the list of numbered keys made from `pattern`, up to the first empty value.
    using ListFunction = std::function<std::vector<std::string>(std::string_view pattern)>;

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SettingReader> &&
             std::is_invocable_r_v<std::string, F&, const std::string&, const std::string&>)
        SettingReader(F readKey)
        : readKey_(std::move(readKey)) {}
    SettingReader(KeyFunction readKey, ListFunction readList)
        : readKey_(std::move(readKey)), readList_(std::move(readList)) {}

    std::string operator()(const std::string& key, const std::string& defaultText) const {
        return readKey_(key, defaultText);
    }
    std::vector<std::string> List(std::string_view pattern) const;

private:
    KeyFunction readKey_;
    ListFunction readList_;
};

// Writes the texts of keys. A run of keys (a settings record's store step, a list) is written in
// one go, as one rewrite of the INI where the writer can, key by key otherwise; either way the
// keys are written in the order given.
class SettingWriter {
public:
    using KeyFunction = std::function<void(const std::string& key, const std::string& text)>;
    using Texts = std::vector<std::pair<std::string, std::string>>;
    using TextsFunction = std::function<void(const Texts& texts)>;

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SettingWriter> &&
             std::is_invocable_v<F&, const std::string&, const std::string&>)
        SettingWriter(F writeKey)
        : writeKey_(std::move(writeKey)) {}
    explicit SettingWriter(TextsFunction writeTexts) : writeTexts_(std::move(writeTexts)) {}

    void operator()(const std::string& key, const std::string& text) const { Write({{key, text}}); }
    void Write(const Texts& texts) const;

private:
    KeyFunction writeKey_;
    TextsFunction writeTexts_;
};

// Reads and writes through `profile` in its current section, one key at a time, as each main
// window does: Entry and DefaultText set, then Text read or written.
SettingReader ProfileReader(TProfile& profile);
// The same, except that a key named in `overrides` reads as the override's INI line would read.
SettingReader ProfileReader(TProfile& profile, const SettingOverrides& overrides);
SettingWriter ProfileWriter(TProfile& profile);

// How each kind of field takes its value from the text the INI gives and how it is written.
// Text: as it stands. Number: the profile's integer rule. Yes/no: yes unless that number is 0,
// written as 1 or 0.
void FieldFromText(std::string& field, const std::string& text);
void FieldFromText(int32_t& field, const std::string& text);
void FieldFromText(bool& field, const std::string& text);
std::string FieldText(const std::string& field);
std::string FieldText(int32_t field);
std::string FieldText(bool field);

// A list setting is a run of numbered keys made from a pattern with "%d" (0, 1, 2, ...) that ends
// at the first empty value. The key of entry `index`:
std::string NumberedKey(std::string_view pattern, std::size_t index);
// Whether `key` is spelt as `pattern`, or as one of its numbered keys when it holds "%d".
bool KeyMatchesPattern(std::string_view pattern, std::string_view key);
// The entries up to the first empty value (each missing key reads as "").
std::vector<std::string> ReadList(const SettingReader& read, std::string_view pattern);
// The same from the texts found for the numbered keys (by number) and the overrides' own lines:
// a key named in `overrides` reads as its line, a key found neither way as "".
std::vector<std::string> ListFromNumberedTexts(const std::map<std::size_t, std::string>& found,
                                               std::string_view pattern,
                                               const SettingOverrides* overrides);
// Every entry in order, then the next numbered key with an empty text, which ends the list for
// the next reading; keys beyond it from a longer earlier list stay in the file unread.
void WriteList(const SettingWriter& write, std::string_view pattern,
               const std::vector<std::string>& entries);
// The texts WriteList writes, for a store step that writes them with other keys.
void AppendListTexts(SettingWriter::Texts& texts, std::string_view pattern,
                     const std::vector<std::string>& entries);

template <class Record> struct SettingKey {
    using Field = std::variant<std::string Record::*, int32_t Record::*, bool Record::*,
                               std::vector<std::string> Record::*>;
    // The INI key; for a list, the pattern of its numbered keys.
    const char* key;
    // What a missing key reads as; a list reads each missing key as "".
    const char* defaultText;
    Field field;
    // A list's entries when already its first key is empty (none for most lists).
    std::span<const char* const> entriesWhenEmpty = {};
};

template <class Record> class SettingsTable {
public:
    using Key = SettingKey<Record>;

    template <std::size_t N>
    constexpr explicit SettingsTable(const std::array<Key, N>& keys) : keys_(keys) {}

    // Every key, in the order they are read.
    std::span<const Key> Keys() const { return keys_; }

    // The key whose pattern `key` matches (numbered keys included), or null.
    const Key* Find(std::string_view key) const {
        for (const Key& row : keys_)
            if (KeyMatchesPattern(row.key, key))
                return &row;
        return nullptr;
    }

    // The patterns, in table order, for the command lines' list of known keys.
    std::vector<std::string> Patterns() const {
        std::vector<std::string> patterns;
        for (const Key& row : keys_)
            patterns.emplace_back(row.key);
        return patterns;
    }

    // Every field as its default text reads. Lists start empty: the entries a list takes when
    // its first key is empty belong to loading, not to a record that was never loaded.
    void SetDefaults(Record& record) const {
        for (const Key& row : keys_)
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), ListMember>)
                        (record.*member).clear();
                    else
                        FieldFromText(record.*member, row.defaultText);
                },
                row.field);
    }

    // Reads every key in table order.
    void Load(Record& record, const SettingReader& read) const {
        for (const Key& row : keys_)
            LoadKey(record, row, read);
    }

    // Writes every key in table order, in one go.
    void Store(const Record& record, const SettingWriter& write) const {
        SettingWriter::Texts texts;
        for (const Key& row : keys_)
            AppendKeyTexts(record, row, texts);
        write.Write(texts);
    }

    // Writes the keys named in `order`, in that order, in one go.
    void Store(const Record& record, const SettingWriter& write,
               std::span<const char* const> order) const {
        SettingWriter::Texts texts;
        for (const char* name : order)
            AppendKeyTexts(record, Row(name), texts);
        write.Write(texts);
    }

private:
    using ListMember = std::vector<std::string> Record::*;

    // The row spelt exactly `name`. An order naming no row is a mistake in the program itself.
    const Key& Row(std::string_view name) const {
        for (const Key& row : keys_)
            if (name == row.key)
                return row;
        throw std::logic_error("a settings order names no key of its table: " + std::string(name));
    }

    static void LoadKey(Record& record, const Key& row, const SettingReader& read) {
        if (const auto* list = std::get_if<ListMember>(&row.field)) {
            std::vector<std::string>& entries = record.**list;
            entries = read.List(row.key);
            if (entries.empty())
                entries.assign(row.entriesWhenEmpty.begin(), row.entriesWhenEmpty.end());
            return;
        }
        const std::string text = read(row.key, row.defaultText);
        std::visit(
            [&](auto member) {
                if constexpr (!std::is_same_v<decltype(member), ListMember>)
                    FieldFromText(record.*member, text);
            },
            row.field);
    }

    static void AppendKeyTexts(const Record& record, const Key& row, SettingWriter::Texts& texts) {
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), ListMember>)
                    AppendListTexts(texts, row.key, record.*member);
                else
                    texts.emplace_back(row.key, FieldText(record.*member));
            },
            row.field);
    }

    std::span<const Key> keys_;
};

} // namespace shared
