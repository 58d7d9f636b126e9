/*
 * Keeps look-alike entries in memory and in two kinds of text file with the same line format: a
 * whole file that begins with a header, and a journal without one that grows a line at a time. A
 * line carries the fingerprint, key, escaped path and a checksum, so ReadFile can leave out a
 * damaged line and go on with the next. In memory, byKey_ finds an entry by its key and index_ by
 * its fingerprint; both refer to it by its position in entries_, so the three must grow together.
 */
#include "copier/core/look_alike_store.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "copier/core/crc32.h"
#include "copier/core/line_file_text.h"
#include "shared/atomic_file.h"

namespace copier {

namespace {

const ChCRC32& LineCrc() {
    static const ChCRC32 crc;
    return crc;
}

uint32_t CheckOf(std::string_view text) {
    return LineCrc().UpdateCrc(text.size(), 0xFFFFFFFFu, text.data()) ^ 0xFFFFFFFFu;
}

constexpr char kHex[] = "0123456789abcdef";

// Writes exactly `digits` digits, highest first and padded with zeros: 0x1a in 4 digits gives
// 001a. Higher bits that do not fit are dropped.
void AppendHex(std::string& out, uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out += kHex[(value >> (i * 4)) & 15];
}

bool ParseHex(std::string_view text, int digits, uint64_t& value) {
    if (static_cast<int>(text.size()) != digits)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

template <class T> bool ParseNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseKey(std::string_view text, CopyListEntry& key) {
    std::string_view fields[4];
    for (int i = 0; i < 4; ++i) {
        // The last field takes all the text left, so a fifth number leaves a comma in it and
        // ParseNumber refuses it for not reading to the end: 1,2,3,4,5 fails on 4,5.
        const std::size_t comma = i < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos)
            return false;
        fields[i] = text.substr(0, comma);
        text.remove_prefix(i < 3 ? comma + 1 : comma);
    }
    return ParseNumber(fields[0], key.Crc) && ParseNumber(fields[1], key.Size) &&
           ParseNumber(fields[2], key.Width) && ParseNumber(fields[3], key.Height);
}

} // namespace

std::string LookAlikeFilePath(const std::string& listPath) {
    return listPath + ".looks";
}

std::string LookAlikeJournalPath(const std::string& owner) {
    return owner + ".looks.journal";
}

std::string FormatLookAlikeLine(const LookAlikeEntry& entry) {
    std::string line;
    line.reserve(64 + entry.copyPath.size());
    AppendHex(line, entry.print, 16);
    line += '\t';
    line += std::to_string(entry.key.Crc) + ',' + std::to_string(entry.key.Size) + ',' +
            std::to_string(entry.key.Width) + ',' + std::to_string(entry.key.Height);
    line += '\t';
    AppendEscapedPath(line, entry.copyPath);
    const uint32_t check = CheckOf(line);
    line += '\t';
    AppendHex(line, check, 8);
    line += "\r\n";
    return line;
}

bool ParseLookAlikeLine(std::string_view line, LookAlikeEntry& entry) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // The checksum is cut off from the back and tested over everything before it, so the fields
    // are read only from a line whose checksum agrees. The other two cuts are made from the front,
    // which leaves the path as all the rest.
    const std::size_t lastTab = line.rfind('\t');
    if (lastTab == std::string_view::npos)
        return false;
    uint64_t check = 0;
    if (!ParseHex(line.substr(lastTab + 1), 8, check) || CheckOf(line.substr(0, lastTab)) != check)
        return false;
    line = line.substr(0, lastTab);
    const std::size_t first = line.find('\t');
    const std::size_t second =
        first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos)
        return false;
    if (!ParseHex(line.substr(0, first), 16, entry.print) ||
        !ParseKey(line.substr(first + 1, second - first - 1), entry.key))
        return false;
    return UnescapePath(line.substr(second + 1), entry.copyPath);
}

uint64_t LookAlikeStore::KeyHash(const CopyListEntry& key) {
    // Different keys may share a hash, which is why Find compares the whole key as well.
    return (uint64_t{key.Crc} << 32 | key.Size) ^
           (static_cast<uint64_t>(static_cast<uint32_t>(key.Width)) * 0x9E3779B97F4A7C15ull) ^
           static_cast<uint64_t>(static_cast<uint32_t>(key.Height)) * 0xC2B2AE3D27D4EB4Full;
}

const LookAlikeEntry* LookAlikeStore::Find(const CopyListEntry& key) const {
    const auto [first, last] = byKey_.equal_range(KeyHash(key));
    for (auto it = first; it != last; ++it)
        if (entries_[it->second].key == key)
            return &entries_[it->second];
    return nullptr;
}

bool LookAlikeStore::Add(const LookAlikeEntry& entry) {
    if (Find(entry.key) != nullptr)
        return false;
    // The position in entries_ is also the id index_ gives the fingerprint, since both count from
    // 0 and grow here by one each; Nearest relies on it.
    const auto id = static_cast<uint32_t>(entries_.size());
    entries_.push_back(entry);
    byKey_.emplace(KeyHash(entry.key), id);
    index_.Add(entry.print);
    return true;
}

const LookAlikeEntry* LookAlikeStore::Nearest(uint64_t print, int maxDistance,
                                              int& distance) const {
    const std::vector<LookAlikeIndex::Match> matches = index_.Near(print, maxDistance);
    if (matches.empty())
        return nullptr;
    // Near sorts by distance and then by id, so the front is the closest and, among equals, the
    // one added first. `distance` is left alone when there is no match.
    distance = matches.front().distance;
    return &entries_[matches.front().id];
}

LookAlikeStore::ReadResult LookAlikeStore::ReadFile(const std::string& path, bool journal) {
    ReadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.found = ::access(path.c_str(), F_OK) == 0;
        result.readFailed = result.found;
        return result;
    }
    result.found = true;
    std::string line;
    bool first = true;
    LookAlikeEntry entry;
    while (std::getline(in, line)) {
        if (first && !journal) {
            first = false;
            std::string header = line + '\n';
            if (header != kLookAlikeHeader) {
                result.ours = false;
                return result;
            }
            continue;
        }
        first = false;
        if (line.empty() || line == "\r")
            continue;
        if (!ParseLookAlikeLine(line, entry)) {
            ++result.damaged;
            continue;
        }
        // An entry whose key the store already holds counts neither as added nor as damaged; the
        // one read first stays.
        if (Add(entry))
            ++result.added;
    }
    if (in.bad())
        result.readFailed = true;
    // An empty file (made and not yet written) is taken for an empty one of ours.
    return result;
}

std::string LookAlikeStore::Format() const {
    std::string text(kLookAlikeHeader);
    for (const LookAlikeEntry& entry : entries_)
        text += FormatLookAlikeLine(entry);
    return text;
}

bool IsLookAlikeFile(int fd) {
    char head[64] = {};
    ssize_t n = 0;
    do
        n = ::pread(fd, head, kLookAlikeHeader.size(), 0);
    while (n < 0 && errno == EINTR);
    // An empty file counts as ours, as in ReadFile; one that holds only part of the header does
    // not.
    if (n == 0)
        return true;
    return n == static_cast<ssize_t>(kLookAlikeHeader.size()) &&
           std::string_view(head, static_cast<std::size_t>(n)) == kLookAlikeHeader;
}

bool LookAlikeStore::Save(const std::string& path) const {
    shared::TargetRule rule;
    rule.mayReplace = IsLookAlikeFile;
    shared::AtomicFileWriter writer;
    if (!writer.Open(path, rule))
        return false;
    std::string chunk(kLookAlikeHeader);
    for (const LookAlikeEntry& entry : entries_) {
        chunk += FormatLookAlikeLine(entry);
        // Lines are gathered to about 1 MiB per write, which bounds the memory used. A failed
        // write returns before Commit.
        if (chunk.size() >= (1u << 20)) {
            if (!writer.Write(chunk))
                return false;
            chunk.clear();
        }
    }
    return writer.Write(chunk) && writer.Commit(shared::Durability::Sync);
}

LookAlikeJournal::~LookAlikeJournal() {
    Close();
}

void LookAlikeJournal::SetPath(const std::string& path) {
    // The same path keeps the state, a past failure included; a different one clears failed_ and
    // lets Append try again.
    if (path == path_)
        return;
    Close();
    path_ = path;
    failed_ = false;
    written_ = false;
}

bool LookAlikeJournal::Append(const LookAlikeEntry& entry) {
    if (failed_ || path_.empty())
        return false;
    if (fd_ < 0) {
        // Opened by the first append, so a journal with nothing to hold is not created. Reading is
        // needed for the look at the last byte, and O_NOFOLLOW makes the open fail when the path
        // itself is a link.
        fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0) {
            failed_ = true;
            return false;
        }
        // A line a killed job left cut short is ended first, so that it does not take the
        // next line down with it.
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        // Starts as a newline so that an empty file, or a last byte that cannot be read, adds no
        // line end.
        char last = '\n';
        if (end > 0 && ::pread(fd_, &last, 1, end - 1) == 1 && last != '\n' &&
            !WriteAll(fd_, "\r\n")) {
            failed_ = true;
            Close();
            return false;
        }
    }
    if (!WriteAll(fd_, FormatLookAlikeLine(entry))) {
        failed_ = true;
        Close();
        return false;
    }
    written_ = true;
    return true;
}

void LookAlikeJournal::Sync() {
    if (fd_ >= 0)
        (void)::fsync(fd_);
}

void LookAlikeJournal::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second Close, such as the destructor's, do nothing, and lets a later Append open the
    // file again.
    fd_ = -1;
}

} // namespace copier
