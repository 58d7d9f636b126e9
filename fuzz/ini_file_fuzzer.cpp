// The INI reader and writer on arbitrary bytes. The input is up to five fields separated by NUL
// bytes: the file's contents, then section, key, value to write and default text.
//
// Beyond "no crash, no overread", each run checks what the writer promises: the written entry
// reads back as the reader cuts and unquotes it, and every other line keeps its bytes (one line
// changed after its "=", or one or two lines inserted). The number rule is checked against a
// reference written a different way. The writer of many entries in one pass must leave what the
// one-entry writer leaves entry by entry, and the reader of numbered keys in one pass must give
// what the one-key reader gives for each.
#include "shared/ini_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ini_file_fuzzer: broken promise: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok)
        Fail(what);
}

std::vector<std::string_view> SplitFields(std::string_view data) {
    std::vector<std::string_view> fields;
    while (fields.size() < 4) {
        const std::size_t nul = data.find('\0');
        if (nul == std::string_view::npos)
            break;
        fields.push_back(data.substr(0, nul));
        data.remove_prefix(nul + 1);
    }
    fields.push_back(data);
    return fields;
}

struct TextLine {
    std::string_view text;
    std::string_view end;
    bool operator==(const TextLine&) const = default;
};

std::vector<TextLine> SplitLines(std::string_view contents) {
    std::vector<TextLine> lines;
    std::size_t pos = 0;
    while (pos < contents.size()) {
        std::size_t stop = pos;
        while (stop < contents.size() && contents[stop] != '\r' && contents[stop] != '\n')
            ++stop;
        std::size_t next = stop;
        if (next < contents.size()) {
            next +=
                (contents[next] == '\r' && next + 1 < contents.size() && contents[next + 1] == '\n')
                    ? 2
                    : 1;
        }
        lines.push_back({contents.substr(pos, stop - pos), contents.substr(stop, next - stop)});
        pos = next;
    }
    return lines;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string ExpectedRead(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, shared::kProfileTextLimit));
}

bool AllOf(std::string_view text, bool (*pred)(char)) {
    for (const char c : text)
        if (!pred(c))
            return false;
    return !text.empty();
}

bool IsDec(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits[0] == '0')
        digits.remove_prefix(1);
    return digits;
}

// The number rule through the C library's converters.
std::optional<int32_t> ReferenceInteger(std::string_view text) {
    while (!text.empty() && text[0] == ' ')
        text.remove_prefix(1);
    std::string_view hex;
    bool isHex = false;
    if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        hex = text.substr(1);
        isHex = true;
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = text.substr(2);
        isHex = true;
    }
    if (isHex) {
        if (!AllOf(hex, IsHex))
            return std::nullopt;
        hex = WithoutLeadingZeros(hex);
        if (hex.size() > 8)
            return std::nullopt;
        const std::string digits(hex);
        return static_cast<int32_t>(
            static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16)));
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!AllOf(text, IsDec))
        return std::nullopt;
    text = WithoutLeadingZeros(text);
    if (text.size() > 10)
        return std::nullopt;
    const long long magnitude = std::strtoll(std::string(text).c_str(), nullptr, 10);
    const long long number = negative ? -magnitude : magnitude;
    if (number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(number);
}

void CheckNumberRule(std::string_view text) {
    Check(shared::ParseProfileInteger(text) == ReferenceInteger(text), "number rule");
    const int32_t value = shared::ProfileValueFromText(text);
    if (!ReferenceInteger(text))
        Check(value == (shared::IsProfileTrueWord(text) ? 1 : 0), "true-word fallback");
}

bool WriteIsRefused(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view t) {
        return t.find('\r') != std::string_view::npos || t.find('\n') != std::string_view::npos;
    };
    section = Trim(section);
    key = Trim(key);
    return section.empty() || key.empty() || hasBreak(section) || hasBreak(key) ||
           hasBreak(value) || section.find(']') != std::string_view::npos ||
           key.find('=') != std::string_view::npos || key[0] == ';' || key[0] == '[';
}

// Every line of `before` is in `after` with its bytes, save one entry line whose value changed,
// or one or two new lines (the section line and the entry) put in one place.
void CheckOtherLinesKept(std::string_view before, std::string_view after, std::string_view key,
                         std::string_view value) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (before.substr(0, 3) == bom) {
        Check(after.substr(0, 3) == bom, "byte order mark kept");
        before.remove_prefix(3);
        after.remove_prefix(3);
    }
    const std::vector<TextLine> old = SplitLines(before);
    const std::vector<TextLine> now = SplitLines(after);
    const std::string entryLine = std::string(Trim(key)) + "=" + std::string(value);

    if (now.size() == old.size()) {
        int changed = 0;
        for (std::size_t i = 0; i < old.size(); ++i) {
            Check(old[i].end == now[i].end, "line end kept");
            if (old[i].text == now[i].text)
                continue;
            ++changed;
            const std::size_t equals = old[i].text.find('=');
            Check(equals != std::string_view::npos, "changed line is an entry");
            Check(now[i].text.substr(0, equals + 1) == old[i].text.substr(0, equals + 1),
                  "name and = kept");
        }
        Check(changed <= 1, "one line changed");
        return;
    }
    Check(now.size() == old.size() + 1 || now.size() == old.size() + 2, "one or two lines added");
    const std::size_t added = now.size() - old.size();
    std::size_t i = 0;
    while (i < old.size() && old[i] == now[i])
        ++i;
    if (i + 1 == old.size() && old[i].end.empty() && old[i].text == now[i].text) {
        // The unended last line got its end; the new lines follow it.
        Check(!now[i].end.empty(), "last line ended");
        Check(now.back().text == entryLine, "entry line appended");
        return;
    }
    for (std::size_t j = i; j < old.size(); ++j)
        Check(old[j] == now[j + added], "lines after the insertion kept");
    Check(now[i + added - 1].text == entryLine, "entry line inserted");
}

// The one-pass writer and reader against the one-entry ones: the key written twice (once with
// the default's text), the default's text as a key too, and the numbered keys "<key>N".
void CheckManyAtOnce(std::string_view contents, std::string_view section, std::string_view key,
                     std::string_view value, std::string_view defaultText) {
    const std::vector<shared::ProfileEntry> entries = {
        {std::string(key), std::string(value)},
        {std::string(defaultText), std::string(value)},
        {std::string(key) + "1", std::string(defaultText)},
        {std::string(key), std::string(defaultText)}};
    std::string oneByOne(contents);
    for (const shared::ProfileEntry& entry : entries)
        if (std::optional<std::string> next =
                shared::ProfileContentsWithEntry(oneByOne, section, entry.key, entry.value))
            oneByOne = *std::move(next);
    const std::optional<std::string> together =
        shared::ProfileContentsWithEntries(contents, section, entries);
    Check(together ? *together == oneByOne : oneByOne == contents, "many entries as one by one");

    // "\n" can never be a value read, so it stands for "no such key".
    const std::map<std::size_t, std::string> numbered =
        shared::LookUpNumberedProfileStrings(oneByOne, section, key, "");
    for (std::size_t n = 0; n < 12; ++n) {
        const std::string alone = shared::LookUpProfileString(
            oneByOne, section, std::string(key) + std::to_string(n), "\n");
        const auto found = numbered.find(n);
        Check(found == numbered.end() ? alone == "\n" : alone == found->second,
              "numbered keys as each alone");
    }
    for (const auto& [n, text] : numbered)
        Check(shared::LookUpProfileString(oneByOne, section, std::string(key) + std::to_string(n),
                                          "\n") == text,
              "every numbered key found reads so alone");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> fields = SplitFields(input);
    const std::string_view contents = fields[0];
    const std::string_view section = fields.size() > 1 ? fields[1] : "Parameters";
    const std::string_view key = fields.size() > 2 ? fields[2] : "MaxPixel";
    const std::string_view value = fields.size() > 3 ? fields[3] : "640";
    const std::string_view defaultText = fields.size() > 4 ? fields[4] : "200 ";

    const std::string read = shared::LookUpProfileString(contents, section, key, defaultText);
    Check(read.size() <= shared::kProfileTextLimit, "read cut");
    CheckNumberRule(read);
    CheckNumberRule(value);

    CheckManyAtOnce(contents, section, key, value, defaultText);

    const std::optional<std::string> written =
        shared::ProfileContentsWithEntry(contents, section, key, value);
    Check(written.has_value() != WriteIsRefused(section, key, value), "refusal rule");
    if (!written)
        return 0;
    Check(shared::LookUpProfileString(*written, section, key, "\x01") == ExpectedRead(value),
          "written entry reads back");
    CheckOtherLinesKept(contents, *written, key, value);
    const std::optional<std::string> again =
        shared::ProfileContentsWithEntry(*written, section, key, value);
    Check(again && *again == *written, "second write changes nothing");
    return 0;
}
