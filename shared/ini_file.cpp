#include "shared/ini_file.h"

#include "shared/ascii_case.h"
#include "shared/atomic_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
        return std::nullopt;

    const EntrySearch search = SearchEntry(contents, section, key);
    std::string result;
    result.reserve(contents.size() + section.size() + key.size() + value.size() + 8);
    if (search.entryFound) {
        // Keep the name and the "=" as the file has them, and the blanks after the "=" unless
        // the value brings its own (so that writing the same value twice changes nothing).
        const Line& line = search.entryLine;
        std::size_t valueBegin = line.begin + search.valueOffset;
        if (!value.empty() && !IsBlank(value.front()))
            while (valueBegin < line.textEnd && IsBlank(contents[valueBegin]))
                ++valueBegin;
        result.append(contents.substr(0, valueBegin));
        result.append(value);
        result.append(contents.substr(line.textEnd));
        return result;
    }

    std::size_t insertAt = contents.size();
    if (search.sectionFound)
        insertAt = search.lastLineOfSection.end;
    // New lines end like the line they follow, so that a lone CR can never meet an LF after it
    // and merge with it; after an unended last line they take the file's first line end.
    std::string_view lineEnd = LineEndBefore(contents, insertAt);
    const bool needsLineEnd = lineEnd.empty() && insertAt > 0 && contents != kByteOrderMark;
    if (lineEnd.empty())
        lineEnd = FirstLineEnd(contents);

    std::string newLines;
    if (!search.sectionFound)
        newLines.append("[").append(section).append("]").append(lineEnd);
    newLines.append(key).append("=").append(value).append(lineEnd);

    result.append(contents.substr(0, insertAt));
    if (needsLineEnd)
        result.append(lineEnd);
    result.append(newLines);
    result.append(contents.substr(insertAt));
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

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultText) {
    std::string contents;
    if (ReadWholeFile(fileName, contents) != ReadOutcome::Read)
        contents.clear();
    return LookUpProfileString(contents, section, key, defaultText);
}

bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value) {
    if (fileName.empty())
        return false;
    // Read through a symbolic link; the writer replaces the file it points to, so the link
    // survives.
    std::string contents;
    const ReadOutcome outcome = ReadWholeFile(fileName, contents);
    // A file that is there but cannot be read is never replaced by one holding only this entry.
    if (outcome == ReadOutcome::Failed)
        return false;
    // Single-byte lines added to UTF-16 text would damage the file for every program reading it.
    if (outcome == ReadOutcome::Read && !UnsupportedIniEncoding(contents).empty())
        return false;
    // The writer's own rule, asked first so that even a write that would change nothing fails on
    // a read-only file.
    if (outcome == ReadOutcome::Read && IsReadOnlyFile(fileName))
        return false;
    const std::optional<std::string> updated =
        ProfileContentsWithEntry(contents, section, key, value);
    if (!updated)
        return false;
    if (outcome == ReadOutcome::Read && *updated == contents)
        return true; // nothing changes; spare the disk a rewrite
    return ReplaceFileAtomically(fileName, *updated, Durability::Sync);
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
