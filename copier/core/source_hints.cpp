#include "copier/core/source_hints.h"

#include "image/probe/image_probe.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "copier/core/crc32.h"
#include "shared/atomic_file.h"

namespace copier {

namespace {

// The first line of a hint file. The number is raised whenever what a hint holds, or what the
// checks would find for the same bytes (the probe's rules), changes: hints of another version
// are not taken.
constexpr std::string_view kHeader = "MirvaneHints 1\n";
constexpr std::string_view kTrailer = "End ";

std::atomic<int64_t> settleNs{SourceHints::kSettleNs};

int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

void AppendEscaped(std::string& out, std::string_view path) {
    for (const char c : path) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

bool Unescape(std::string_view text, std::string& path) {
    path.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            path += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            path += '\\';
            break;
        case 't':
            path += '\t';
            break;
        case 'n':
            path += '\n';
            break;
        case 'r':
            path += '\r';
            break;
        default:
            return false;
        }
    }
    return !path.empty();
}

// Reads one space-ended decimal field from `text`, moving past it and its space.
template <typename T> bool Field(std::string_view& text, T& value, char end = ' ') {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr == last || *ptr != end)
        return false;
    text.remove_prefix(static_cast<std::size_t>(ptr - first) + 1);
    return true;
}

bool ParseLine(std::string_view line, std::string& path, SourceHint& hint) {
    int32_t digested = 0;
    int32_t more = 0;
    hint.facts.known = true;
    if (!Field(line, hint.facts.device) || !Field(line, hint.facts.inode) ||
        !Field(line, hint.facts.size) || !Field(line, hint.facts.modifiedNs) ||
        !Field(line, hint.facts.changedNs) || !Field(line, hint.probe) || !Field(line, more) ||
        !Field(line, hint.width) || !Field(line, hint.height) || !Field(line, digested) ||
        !Field(line, hint.crc) || !Field(line, hint.size, '\t'))
        return false;
    if ((hint.probe != -1 && !image::ImageKindFromNumber(hint.probe)) || (more != 0 && more != 1) || (digested != 0 && digested != 1))
        return false;
    hint.moreTypes = more == 1;
    hint.digested = digested == 1;
    return Unescape(line, path);
}

uint32_t TextCrc(std::string_view text) {
    static const ChCRC32 crc;
    return crc.UpdateCrc(text.size(), 0xFFFFFFFFu, text.data()) ^ 0xFFFFFFFFu;
}

bool ReadWhole(const std::string& path, std::string& bytes, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            return got == 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool Inside(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

FileFacts FactsOf(const std::string& path) {
    FileFacts facts;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return facts;
    facts.known = true;
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    facts.size = st.st_size;
    facts.modifiedNs = Nanoseconds(st.st_mtim);
    facts.changedNs = Nanoseconds(st.st_ctim);
    facts.takenNs = Nanoseconds(now);
    return facts;
}

void SourceHints::SetSettleNsForTests(int64_t ns) {
    settleNs = ns;
}

SourceHints::LoadStatus SourceHints::Load(const std::string& path) {
    loaded_.clear();
    std::string bytes;
    bool missing = false;
    if (!ReadWhole(path, bytes, missing))
        return missing ? LoadStatus::Missing : LoadStatus::Damaged;
    // The last line names the count of hints and the CRC-32 of everything before it, so a file
    // cut short or changed on the disk is told from a whole one.
    std::string_view text = bytes;
    const std::size_t lastLine = text.size() > 1 ? text.rfind('\n', text.size() - 2) : 0;
    if (text.substr(0, kHeader.size()) != kHeader || text.empty() || text.back() != '\n' ||
        lastLine == std::string_view::npos)
        return LoadStatus::Damaged;
    std::string_view trailer = text.substr(lastLine + 1);
    const std::string_view body = text.substr(0, lastLine + 1);
    std::size_t count = 0;
    uint32_t crc = 0;
    if (trailer.substr(0, kTrailer.size()) != kTrailer)
        return LoadStatus::Damaged;
    trailer.remove_prefix(kTrailer.size());
    if (!Field(trailer, count) || !Field(trailer, crc, '\n') || !trailer.empty() ||
        crc != TextCrc(body))
        return LoadStatus::Damaged;
    std::string_view lines = body.substr(kHeader.size());
    std::string name;
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        SourceHint hint;
        if (!ParseLine(lines.substr(0, end), name, hint)) {
            loaded_.clear();
            return LoadStatus::Damaged;
        }
        loaded_[name] = hint;
        lines.remove_prefix(end + 1);
    }
    if (loaded_.size() != count) {
        loaded_.clear();
        return LoadStatus::Damaged;
    }
    return LoadStatus::Loaded;
}

const SourceHint* SourceHints::Find(const std::string& path, const FileFacts& facts) const {
    const auto found = loaded_.find(path);
    if (found == loaded_.end() || !found->second.facts.SameFile(facts))
        return nullptr;
    return &found->second;
}

void SourceHints::Note(const std::string& path, const SourceHint& hint) {
    if (!hint.facts.known || hint.facts.changedNs > hint.facts.takenNs - settleNs.load())
        return;
    noted_[path] = hint;
}

std::string SourceHints::Format(const std::unordered_map<std::string, SourceHint>& hints) {
    std::string text(kHeader);
    text.reserve(hints.size() * 120);
    for (const auto& [path, hint] : hints) {
        const FileFacts& f = hint.facts;
        text += std::to_string(f.device) + ' ' + std::to_string(f.inode) + ' ' +
                std::to_string(f.size) + ' ' + std::to_string(f.modifiedNs) + ' ' +
                std::to_string(f.changedNs) + ' ' + std::to_string(hint.probe) + ' ' +
                (hint.moreTypes ? "1 " : "0 ") + std::to_string(hint.width) + ' ' +
                std::to_string(hint.height) + ' ' + (hint.digested ? "1 " : "0 ") +
                std::to_string(hint.crc) + ' ' + std::to_string(hint.size) + '\t';
        AppendEscaped(text, path);
        text += '\n';
    }
    const uint32_t crc = TextCrc(text);
    text += std::string(kTrailer) + std::to_string(hints.size()) + ' ' + std::to_string(crc) + '\n';
    return text;
}

bool SourceHints::Save(const std::string& path, const std::string& sourceFolder) const {
    std::unordered_map<std::string, SourceHint> kept = noted_;
    for (const auto& [file, hint] : loaded_)
        if (!Inside(file, sourceFolder))
            kept.emplace(file, hint);
    // Only a hint file (or an empty file, which holds nothing to lose) is replaced: a file of
    // the user's that happens to bear the name is left as it is.
    shared::TargetRule rule;
    rule.mayReplace = [](int fd) {
        char start[sizeof "MirvaneHints "] = {};
        const std::size_t length = sizeof start - 1;
        const ssize_t got = ::pread(fd, start, length, 0);
        return got == 0 || (got == static_cast<ssize_t>(length) &&
                            std::string_view(start, length) == kHeader.substr(0, length));
    };
    shared::AtomicFileWriter writer;
    return writer.Open(path, rule) && writer.Write(Format(kept)) && writer.Commit();
}

} // namespace copier
