#include "shared/ini_file.h"

#include "shared/ascii_case.h"
#include "shared/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace shared {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string CutToLimit(std::string_view text) {
    return std::string(text.substr(0, kProfileTextLimit));
}

// One line of the contents as offsets: its text is [begin, textEnd), its end of line (if any)
// [textEnd, end).
struct Line {
    std::size_t begin = 0;
    std::size_t textEnd = 0;
    std::size_t end = 0;
    bool Terminated() const { return end != textEnd; }
};

class LineReader {
public:
    explicit LineReader(std::string_view contents) : contents_(contents) {
        if (contents_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            pos_ = kByteOrderMark.size();
    }

    bool Next(Line& line) {
        if (pos_ >= contents_.size())
            return false;
        line.begin = pos_;
        // A plain loop: find_first_of tests each byte against the set with a call of its own.
        std::size_t stop = pos_;
        while (stop < contents_.size() && contents_[stop] != '\r' && contents_[stop] != '\n')
            ++stop;
        if (stop == contents_.size()) {
            line.textEnd = line.end = contents_.size();
        } else {
            line.textEnd = stop;
            line.end = stop + 1;
            if (contents_[stop] == '\r' && line.end < contents_.size() &&
                contents_[line.end] == '\n')
                ++line.end;
        }
        pos_ = line.end;
        return true;
    }

private:
    std::string_view contents_;
    std::size_t pos_ = 0;
};

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;     // section or entry name, without surrounding blanks
    std::size_t valueOffset{}; // entry only: offset within the line of the byte after "="
};

ParsedLine ParseLine(std::string_view text) {
    ParsedLine parsed;
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    if (first == text.size() || text[first] == ';')
        return parsed;
    if (text[first] == '[') {
        const std::size_t close = text.find(']', first + 1);
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = TrimBlanks(text.substr(first + 1, close - first - 1));
            return parsed;
        }
    }
    const std::size_t equals = text.find('=', first);
    if (equals == std::string_view::npos)
        return parsed;
    parsed.kind = LineKind::Entry;
    parsed.name = TrimBlanks(text.substr(first, equals - first));
    parsed.valueOffset = equals + 1;
    return parsed;
}

// Where an entry is, or where it would go, in the first section of the given name.
struct EntrySearch {
    bool sectionFound = false;
    bool entryFound = false;
    Line entryLine;            // when entryFound
    std::size_t valueOffset{}; // when entryFound: offset within entryLine of the value
    Line lastLineOfSection;    // when sectionFound: the header or its last entry
};

// One pass over the lines, stopping at the entry or at the end of its section, so a read costs
// no more than one look at each line.
EntrySearch SearchEntry(std::string_view contents, std::string_view section, std::string_view key) {
    EntrySearch search;
    LineReader reader(contents);
    Line line;
    while (reader.Next(line)) {
        const ParsedLine parsed = ParseLine(contents.substr(line.begin, line.textEnd - line.begin));
        if (parsed.kind == LineKind::Section) {
            if (search.sectionFound)
                break; // the end of the first matching section
            if (EqualsIgnoreAsciiCase(parsed.name, section)) {
                search.sectionFound = true;
                search.lastLineOfSection = line;
            }
        } else if (parsed.kind == LineKind::Entry && search.sectionFound) {
            if (EqualsIgnoreAsciiCase(parsed.name, key)) {
                search.entryFound = true;
                search.entryLine = line;
                search.valueOffset = parsed.valueOffset;
                break;
            }
            search.lastLineOfSection = line;
        }
    }
    return search;
}

// A value as a read returns it: no blanks at either end, one pair of enclosing quotes removed.
std::string_view StoredValue(std::string_view raw) {
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

// The line end the file uses first; CR LF, as in the files of the original platform, when it
// has none.
std::string_view FirstLineEnd(std::string_view contents) {
    const std::size_t stop = contents.find_first_of("\r\n");
    if (stop == std::string_view::npos)
        return "\r\n";
    if (contents[stop] == '\n')
        return "\n";
    if (stop + 1 < contents.size() && contents[stop + 1] == '\n')
        return "\r\n";
    return "\r";
}

// The line end just before `pos` (a line boundary), or "" when the line there has none.
std::string_view LineEndBefore(std::string_view contents, std::size_t pos) {
    if (pos == 0)
        return {};
    if (contents[pos - 1] == '\r')
        return "\r";
    if (contents[pos - 1] != '\n')
        return {};
    if (pos >= 2 && contents[pos - 2] == '\r')
        return "\r\n";
    return "\n";
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsStorableSection(std::string_view section) {
    return !section.empty() && !HasLineBreak(section) &&
           section.find(']') == std::string_view::npos;
}

bool IsStorableEntry(std::string_view key, std::string_view value) {
    return !key.empty() && !HasLineBreak(key) && !HasLineBreak(value) &&
           key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '[';
}

// An entry line with its value replaced. The name and the "=" stay as the file has them, and so
// do the blanks after the "=" unless the value brings its own (so that writing the same value
// twice changes nothing).
std::string EntryLineWithValue(std::string_view text, std::size_t valueOffset,
                               std::string_view value) {
    std::size_t valueBegin = valueOffset;
    if (!value.empty() && !IsBlank(value.front()))
        while (valueBegin < text.size() && IsBlank(text[valueBegin]))
            ++valueBegin;
    std::string line(text.substr(0, valueBegin));
    line.append(value);
    return line;
}

// Where new entry lines go and how they end.
struct Insertion {
    std::size_t at = 0;
    std::string_view lineEnd;
    bool needsLineEnd = false; // the line before has no end: give it one first
};

Insertion InsertionFor(std::string_view contents, bool sectionFound,
                       const Line& lastLineOfSection) {
    Insertion insertion;
    insertion.at = sectionFound ? lastLineOfSection.end : contents.size();
    // New lines end like the line they follow, so that a lone CR can never meet an LF after it
    // and merge with it; after an unended last line they take the file's first line end.
    insertion.lineEnd = LineEndBefore(contents, insertion.at);
    insertion.needsLineEnd =
        insertion.lineEnd.empty() && insertion.at > 0 && contents != kByteOrderMark;
    if (insertion.lineEnd.empty())
        insertion.lineEnd = FirstLineEnd(contents);
    return insertion;
}

// The new lines at an insertion: the section line first when `newSection` is not empty.
void AppendNewLines(std::string& result, const Insertion& insertion, std::string_view newSection,
                    const std::vector<std::string>& lines) {
    if (insertion.needsLineEnd)
        result.append(insertion.lineEnd);
    if (!newSection.empty())
        result.append("[").append(newSection).append("]").append(insertion.lineEnd);
    for (const std::string& line : lines)
        result.append(line).append(insertion.lineEnd);
}

// The number a key spells where "%d" stood: decimal digits, no sign, no leading zero but in "0".
std::optional<std::size_t> DecimalIndex(std::string_view digits) {
    if (digits.empty() || digits.size() > 18 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    std::size_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

enum class ReadOutcome { Read, Missing, Failed };

// The whole file. Missing when there is no such file; Failed when something is there that cannot
// be read as a regular file (a folder, a device, no permission, an I/O error).
ReadOutcome ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    // Non-blocking, so that a FIFO given as the file name cannot stall the program.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ReadOutcome::Failed;
    }
    if (info.st_size > 0)
        contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            contents.clear();
            return ReadOutcome::Failed;
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return ReadOutcome::Read;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string LookUpProfileString(std::string_view contents, std::string_view section,
                                std::string_view key, std::string_view defaultText) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (!section.empty() && !key.empty()) {
        const EntrySearch search = SearchEntry(contents, section, key);
        if (search.entryFound) {
            const Line& line = search.entryLine;
            const std::string_view text = contents.substr(line.begin, line.textEnd - line.begin);
            return CutToLimit(StoredValue(text.substr(search.valueOffset)));
        }
    }
    return CutToLimit(TrimTrailingBlanks(defaultText));
}

std::optional<std::string> ProfileContentsWithEntry(std::string_view contents,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (!IsStorableSection(section) || !IsStorableEntry(key, value))
        return std::nullopt;

    const EntrySearch search = SearchEntry(contents, section, key);
    std::string result;
    result.reserve(contents.size() + section.size() + key.size() + value.size() + 8);
    if (search.entryFound) {
        const Line& line = search.entryLine;
        result.append(contents.substr(0, line.begin));
        result.append(EntryLineWithValue(contents.substr(line.begin, line.textEnd - line.begin),
                                         search.valueOffset, value));
        result.append(contents.substr(line.textEnd));
        return result;
    }
    const Insertion insertion =
        InsertionFor(contents, search.sectionFound, search.lastLineOfSection);
    result.append(contents.substr(0, insertion.at));
    AppendNewLines(result, insertion, search.sectionFound ? std::string_view{} : section,
                   {std::string(key) + "=" + std::string(value)});
    result.append(contents.substr(insertion.at));
    return result;
}

std::string UnsupportedIniEncoding(std::string_view contents) {
    if (contents.starts_with("\xFF\xFE"))
        return "UTF-16LE";
    if (contents.starts_with("\xFE\xFF"))
        return "UTF-16BE";
    // Without a byte order mark: single-byte text holds no NUL, UTF-16 text of ASCII letters
    // holds one in every other byte.
    const std::string_view head = contents.substr(0, 256);
    std::size_t evenNuls = 0;
    std::size_t oddNuls = 0;
    for (std::size_t i = 0; i < head.size(); ++i)
        if (head[i] == '\0')
            ++(i % 2 == 0 ? evenNuls : oddNuls);
    if (evenNuls + oddNuls == 0)
        return {};
    return oddNuls >= evenNuls ? "UTF-16LE" : "UTF-16BE";
}

std::string UnsupportedIniEncodingOf(const std::string& fileName) {
    std::string contents;
    if (fileName.empty() || ReadWholeFile(fileName, contents) != ReadOutcome::Read)
        return {};
    return UnsupportedIniEncoding(contents);
}

std::optional<std::string> ProfileContentsWithEntries(std::string_view contents,
                                                      std::string_view section,
                                                      const std::vector<ProfileEntry>& entries,
                                                      std::size_t* refused) {
    section = TrimBlanks(section);
    if (refused != nullptr)
        *refused = 0;
    if (!IsStorableSection(section)) {
        if (refused != nullptr)
            *refused = entries.size();
        return std::nullopt;
    }

    // One slot per key (A-Z folded): where the key's line is, and its text as the writes so far
    // have left it.
    struct Slot {
        bool inFile = false;
        Line line;                 // inFile: the first entry of the key in the section
        std::size_t valueOffset{}; // offset of the value within the line's text
        bool changed = false;
        std::string text;   // changed: the line's text now
        bool added = false; // not in the file: a new line, at newLines[addedIndex]
        std::size_t addedIndex{};
    };
    std::unordered_map<std::string, std::size_t> slotOfKey;
    std::vector<Slot> slots;
    std::vector<std::pair<std::size_t, const ProfileEntry*>> writes; // slot, entry; in order
    writes.reserve(entries.size());
    for (const ProfileEntry& entry : entries) {
        const std::string_view key = TrimBlanks(entry.key);
        if (!IsStorableEntry(key, entry.value)) {
            if (refused != nullptr)
                ++*refused;
            continue;
        }
        const auto [found, isNew] = slotOfKey.try_emplace(ToLowerAscii(key), slots.size());
        if (isNew)
            slots.emplace_back();
        writes.emplace_back(found->second, &entry);
    }
    if (writes.empty())
        return std::string(contents);

    // One pass over the lines: the first section of the name, the first line of each key written
    // within it, and its last entry, after which new entries go.
    bool sectionFound = false;
    Line lastLineOfSection;
    LineReader reader(contents);
    Line line;
    std::string folded;
    while (reader.Next(line)) {
        const ParsedLine parsed = ParseLine(contents.substr(line.begin, line.textEnd - line.begin));
        if (parsed.kind == LineKind::Section) {
            if (sectionFound)
                break;
            if (EqualsIgnoreAsciiCase(parsed.name, section)) {
                sectionFound = true;
                lastLineOfSection = line;
            }
        } else if (parsed.kind == LineKind::Entry && sectionFound) {
            lastLineOfSection = line;
            folded.assign(parsed.name);
            for (char& c : folded)
                c = ToLowerAscii(c);
            const auto found = slotOfKey.find(folded);
            if (found != slotOfKey.end() && !slots[found->second].inFile) {
                Slot& slot = slots[found->second];
                slot.inFile = true;
                slot.line = line;
                slot.valueOffset = parsed.valueOffset;
            }
        }
    }

    // The writes in order, each on the line as the writes before it left it.
    std::vector<std::string> newLines;
    for (const auto& [slotIndex, entry] : writes) {
        Slot& slot = slots[slotIndex];
        if (slot.inFile) {
            const std::string_view now =
                slot.changed
                    ? std::string_view(slot.text)
                    : contents.substr(slot.line.begin, slot.line.textEnd - slot.line.begin);
            slot.text = EntryLineWithValue(now, slot.valueOffset, entry->value);
            slot.changed = true;
        } else if (slot.added) {
            std::string& text = newLines[slot.addedIndex];
            text = EntryLineWithValue(text, slot.valueOffset, entry->value);
        } else {
            const std::string_view key = TrimBlanks(entry->key);
            slot.added = true;
            slot.addedIndex = newLines.size();
            slot.valueOffset = key.size() + 1;
            newLines.push_back(std::string(key) + "=" + entry->value);
        }
    }

    // The changed lines are entries of the section, so all lie before the place of new lines.
    std::vector<const Slot*> changed;
    for (const Slot& slot : slots)
        if (slot.changed)
            changed.push_back(&slot);
    std::sort(changed.begin(), changed.end(),
              [](const Slot* a, const Slot* b) { return a->line.begin < b->line.begin; });
    std::string result;
    result.reserve(contents.size() + 32 * newLines.size() + 64);
    std::size_t pos = 0;
    for (const Slot* slot : changed) {
        result.append(contents.substr(pos, slot->line.begin - pos));
        result.append(slot->text);
        pos = slot->line.textEnd;
    }
    if (!newLines.empty()) {
        const Insertion insertion = InsertionFor(contents, sectionFound, lastLineOfSection);
        result.append(contents.substr(pos, insertion.at - pos));
        pos = insertion.at;
        AppendNewLines(result, insertion, sectionFound ? std::string_view{} : section, newLines);
    }
    result.append(contents.substr(pos));
    return result;
}

std::map<std::size_t, std::string> LookUpNumberedProfileStrings(std::string_view contents,
                                                                std::string_view section,
                                                                std::string_view keyBefore,
                                                                std::string_view keyAfter) {
    std::map<std::size_t, std::string> values;
    section = TrimBlanks(section);
    // The whole key has its blanks trimmed before it is matched; the number between keeps them
    // from reaching further than these two ends.
    while (!keyBefore.empty() && IsBlank(keyBefore.front()))
        keyBefore.remove_prefix(1);
    keyAfter = TrimTrailingBlanks(keyAfter);
    if (section.empty())
        return values;
    bool sectionFound = false;
    LineReader reader(contents);
    Line line;
    while (reader.Next(line)) {
        const std::string_view text = contents.substr(line.begin, line.textEnd - line.begin);
        const ParsedLine parsed = ParseLine(text);
        if (parsed.kind == LineKind::Section) {
            if (sectionFound)
                break;
            sectionFound = EqualsIgnoreAsciiCase(parsed.name, section);
            continue;
        }
        if (parsed.kind != LineKind::Entry || !sectionFound)
            continue;
        const std::string_view name = parsed.name;
        if (name.size() <= keyBefore.size() + keyAfter.size() ||
            !StartsWithIgnoreAsciiCase(name, keyBefore) ||
            !EqualsIgnoreAsciiCase(name.substr(name.size() - keyAfter.size()), keyAfter))
            continue;
        const std::optional<std::size_t> number = DecimalIndex(
            name.substr(keyBefore.size(), name.size() - keyBefore.size() - keyAfter.size()));
        if (number)
            values.try_emplace(*number, CutToLimit(StoredValue(text.substr(parsed.valueOffset))));
    }
    return values;
}

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultText) {
    std::string contents;
    if (ReadWholeFile(fileName, contents) != ReadOutcome::Read)
        contents.clear();
    return LookUpProfileString(contents, section, key, defaultText);
}

namespace {

// The file's contents before an update, read through a symbolic link (the writer replaces the
// file it points to, so the link survives); nothing when the file must not be written: something
// is there that cannot be read (it is never replaced by one holding only the new entries), it is
// UTF-16 text (single-byte lines added would damage it for every program reading it), or it is
// read-only (the writer's own rule, asked first so that even a write that would change nothing
// fails on it).
std::optional<ReadOutcome> ReadForUpdate(const std::string& fileName, std::string& contents) {
    const ReadOutcome outcome = ReadWholeFile(fileName, contents);
    if (outcome == ReadOutcome::Failed)
        return std::nullopt;
    if (outcome == ReadOutcome::Read &&
        (!UnsupportedIniEncoding(contents).empty() || IsReadOnlyFile(fileName)))
        return std::nullopt;
    return outcome;
}

} // namespace

bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value) {
    if (fileName.empty())
        return false;
    std::string contents;
    const std::optional<ReadOutcome> outcome = ReadForUpdate(fileName, contents);
    if (!outcome)
        return false;
    const std::optional<std::string> updated =
        ProfileContentsWithEntry(contents, section, key, value);
    if (!updated)
        return false;
    if (*outcome == ReadOutcome::Read && *updated == contents)
        return true; // nothing changes; spare the disk a rewrite
    return ReplaceFileAtomically(fileName, *updated, Durability::Sync);
}

bool WriteProfileStrings(const std::string& fileName, const std::string& section,
                         const std::vector<ProfileEntry>& entries) {
    if (fileName.empty())
        return false;
    std::string contents;
    const std::optional<ReadOutcome> outcome = ReadForUpdate(fileName, contents);
    if (!outcome)
        return false;
    std::size_t refused = 0;
    const std::optional<std::string> updated =
        ProfileContentsWithEntries(contents, section, entries, &refused);
    if (!updated)
        return false;
    // Nothing to store makes no file; nothing that changes spares the disk a rewrite.
    if (refused == entries.size() || (*outcome == ReadOutcome::Read && *updated == contents))
        return refused == 0;
    return ReplaceFileAtomically(fileName, *updated, Durability::Sync) && refused == 0;
}

std::map<std::size_t, std::string> ReadNumberedProfileStrings(const std::string& fileName,
                                                              const std::string& section,
                                                              std::string_view keyBefore,
                                                              std::string_view keyAfter) {
    std::string contents;
    if (ReadWholeFile(fileName, contents) != ReadOutcome::Read)
        contents.clear();
    return LookUpNumberedProfileStrings(contents, section, keyBefore, keyAfter);
}

std::optional<int32_t> ParseProfileInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    text.remove_prefix(pos);
    if (text.empty())
        return std::nullopt;

    std::size_t hexStart = 0;
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X')
        hexStart = 1;
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        hexStart = 2;
    if (hexStart != 0) {
        const std::string_view digits = text.substr(hexStart);
        if (digits.empty())
            return std::nullopt;
        uint32_t number = 0;
        int significant = 0;
        for (const char c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            number = (number << 4) | static_cast<uint32_t>(digit);
        }
        return static_cast<int32_t>(number);
    }

    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
    int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool IsProfileTrueWord(std::string_view text) {
    return text == "1" || EqualsIgnoreAsciiCase(text, "TRUE") || EqualsIgnoreAsciiCase(text, "YES");
}

int32_t ProfileValueFromText(std::string_view text) {
    if (const std::optional<int32_t> number = ParseProfileInteger(text))
        return *number;
    return IsProfileTrueWord(text) ? 1 : 0;
}

} // namespace shared
