#include "copier/core/source_hints.h"

#include "image/probe/image_probe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "copier/core/crc32.h"
#include "copier/core/line_file_text.h"
#include "shared/atomic_file.h"

namespace copier {

namespace {

// The first line of a hint file. The number is raised whenever what a hint holds, how the file
// lays it out, or what the checks would find for the same bytes (the probe's rules), changes:
// hints of another version are not taken.
constexpr std::string_view kHeader = "MirvaneHints 2\n";
// What every version's header starts with.
constexpr std::string_view kVersionedName = "MirvaneHints ";
constexpr std::string_view kFolderMark = "D\t";
constexpr std::string_view kTrailer = "End ";

std::atomic<int64_t> settleNs{SourceHints::kSettleNs};

int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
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

// The fields of a hint line up to its tab; `line` is left at the name.
bool ParseFields(std::string_view& line, SourceHint& hint) {
    int32_t digested = 0;
    int32_t more = 0;
    hint.facts.known = true;
    if (!Field(line, hint.facts.device) || !Field(line, hint.facts.inode) ||
        !Field(line, hint.facts.size) || !Field(line, hint.facts.modifiedNs) ||
        !Field(line, hint.facts.changedNs) || !Field(line, hint.probe) || !Field(line, more) ||
        !Field(line, hint.width) || !Field(line, hint.height) || !Field(line, digested) ||
        !Field(line, hint.crc) || !Field(line, hint.size, '\t'))
        return false;
    if ((hint.probe != -1 && !image::ImageKindFromNumber(hint.probe)) || (more != 0 && more != 1) ||
        (digested != 0 && digested != 1))
        return false;
    hint.moreTypes = more == 1;
    hint.digested = digested == 1;
    return true;
}

template <typename T> void PutNumber(std::string& out, T value, char end) {
    char digits[24];
    const auto [ptr, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // 24 characters hold every 64-bit number
    out.append(digits, static_cast<std::size_t>(ptr - digits));
    out += end;
}

void AppendHintLine(std::string& out, std::string_view name, const SourceHint& hint) {
    const FileFacts& f = hint.facts;
    PutNumber(out, f.device, ' ');
    PutNumber(out, f.inode, ' ');
    PutNumber(out, f.size, ' ');
    PutNumber(out, f.modifiedNs, ' ');
    PutNumber(out, f.changedNs, ' ');
    PutNumber(out, hint.probe, ' ');
    out += hint.moreTypes ? "1 " : "0 ";
    PutNumber(out, hint.width, ' ');
    PutNumber(out, hint.height, ' ');
    out += hint.digested ? "1 " : "0 ";
    PutNumber(out, hint.crc, ' ');
    PutNumber(out, hint.size, '\t');
    AppendEscapedPath(out, name);
    out += '\n';
}

uint32_t TextCrc(std::string_view text) {
    static const ChCRC32 crc;
    return crc.UpdateCrc(text.size(), 0xFFFFFFFFu, text.data()) ^ 0xFFFFFFFFu;
}

// Reads the file into `data` (its `size` bytes); false when it cannot be opened or read.
bool ReadWhole(const std::string& path, std::unique_ptr<char[]>& data, std::size_t& size,
               bool& missing) {
    missing = false;
    size = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    // Room for the size the file has and a byte more, to meet its end in the first read; grown
    // when it grows meanwhile.
    struct stat st {};
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        capacity = static_cast<std::size_t>(st.st_size) + 1;
    data.reset(new char[capacity]);
    for (;;) {
        if (size == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t got = ::read(fd, data.get() + size, capacity - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            return got == 0;
        }
        size += static_cast<std::size_t>(got);
    }
}

// The folder part of a path, with its closing "/" ("" for a bare name), and the name.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string_view(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Whether the files of `folder` (with its closing "/") lie in `sourceFolder`, at any depth.
bool FolderInside(std::string_view folder, const std::string& sourceFolder) {
    if (sourceFolder.empty())
        return false;
    const std::string prefix = sourceFolder.back() == '/' ? sourceFolder : sourceFolder + '/';
    return folder.substr(0, prefix.size()) == prefix;
}

} // namespace

FileFacts FactsOf(const std::string& path) {
    return FactsAt(AT_FDCWD, path.c_str());
}

FileFacts FactsAt(int folder, const char* name) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    if (::fstatat(folder, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return FileFacts{};
    return FactsOfStatus(st, Nanoseconds(now));
}

FileFacts FactsOfStatus(const struct stat& st, int64_t takenNs) {
    FileFacts facts;
    facts.known = true;
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    facts.size = st.st_size;
    facts.modifiedNs = Nanoseconds(st.st_mtim);
    facts.changedNs = Nanoseconds(st.st_ctim);
    facts.takenNs = takenNs;
    return facts;
}

void SourceHints::SetSettleNsForTests(int64_t ns) {
    settleNs = ns;
}

SourceHints::LoadStatus SourceHints::Load(const std::string& path) {
    text_.reset();
    unescaped_.clear();
    loaded_.clear();
    folders_.clear();
    met_.clear();
    noted_.clear();
    notedCount_ = 0;
    loadedWhole_ = false;
    bool missing = false;
    std::size_t size = 0;
    if (!ReadWhole(path, text_, size, missing)) {
        text_.reset();
        return missing ? LoadStatus::Missing : LoadStatus::Damaged;
    }
    // The last line names the count of hints and the CRC-32 of everything before it, so a file
    // cut short or changed on the disk is told from a whole one.
    const std::string_view text(text_.get(), size);
    if (text.substr(0, kHeader.size()) != kHeader &&
        text.substr(0, kVersionedName.size()) == kVersionedName) {
        text_.reset();
        return LoadStatus::OtherVersion;
    }
    const std::size_t lastLine = text.size() > 1 ? text.rfind('\n', text.size() - 2) : 0;
    if (text.substr(0, kHeader.size()) != kHeader || text.empty() || text.back() != '\n' ||
        lastLine == std::string_view::npos || lastLine + 1 < kHeader.size())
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
    // About one hint per 60 bytes; only speed depends on it.
    loaded_.reserve(std::min(count, body.size() / 30 + 1));
    if (!ParseBody(body.substr(kHeader.size())) || loaded_.size() != count) {
        text_.reset();
        unescaped_.clear();
        loaded_.clear();
        folders_.clear();
        return LoadStatus::Damaged;
    }
    met_.assign(loaded_.size(), 0);
    loadedWhole_ = true;
    return LoadStatus::Loaded;
}

bool SourceHints::ParseBody(std::string_view lines) {
    // A name or folder that holds an escape is kept unescaped on its own; the others point into
    // the text read.
    const auto plain = [this](std::string_view escaped, std::string_view& out) {
        if (escaped.find('%') == std::string_view::npos) {
            out = escaped;
            return true;
        }
        std::string unescaped;
        if (!UnescapePath(escaped, unescaped))
            return false;
        out = unescaped_.emplace_back(std::move(unescaped));
        return true;
    };
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end + 1);
        if (line.substr(0, kFolderMark.size()) == kFolderMark) {
            // Folders come once each, in byte order, and end in "/" (but for "", bare names).
            std::string_view folder;
            if (!plain(line.substr(kFolderMark.size()), folder) ||
                (!folder.empty() && folder.back() != '/') ||
                (!folders_.empty() && !(folders_.back().path < folder)))
                return false;
            if (!folders_.empty() && folders_.back().first == folders_.back().end)
                return false; // a folder without hints is never written
            folders_.push_back({folder, loaded_.size(), loaded_.size()});
            continue;
        }
        if (folders_.empty())
            return false;
        Loaded hint;
        if (!ParseFields(line, hint.hint) || !plain(line, hint.name) || hint.name.empty() ||
            hint.name.find('/') != std::string_view::npos)
            return false;
        // Names come once each in byte order within their folder.
        LoadedFolder& folder = folders_.back();
        if (folder.end > folder.first && !(loaded_[folder.end - 1].name < hint.name))
            return false;
        loaded_.push_back(hint);
        folder.end = loaded_.size();
    }
    return folders_.empty() || folders_.back().first != folders_.back().end;
}

std::ptrdiff_t SourceHints::IndexOf(std::string_view path) const {
    const auto [folder, name] = SplitPath(path);
    const auto f = std::lower_bound(
        folders_.begin(), folders_.end(), folder,
        [](const LoadedFolder& a, std::string_view b) { return a.path < b; });
    if (f == folders_.end() || f->path != folder)
        return -1;
    const auto first = loaded_.begin() + static_cast<std::ptrdiff_t>(f->first);
    const auto last = loaded_.begin() + static_cast<std::ptrdiff_t>(f->end);
    const auto h = std::lower_bound(first, last, name,
                                    [](const Loaded& a, std::string_view b) { return a.name < b; });
    if (h == last || h->name != name)
        return -1;
    return h - loaded_.begin();
}

const SourceHint* SourceHints::Find(const std::string& path, const FileFacts& facts) const {
    const std::ptrdiff_t at = IndexOf(path);
    if (at < 0 || !loaded_[static_cast<std::size_t>(at)].hint.facts.SameFile(facts))
        return nullptr;
    return &loaded_[static_cast<std::size_t>(at)].hint;
}

void SourceHints::Note(const std::string& path, const SourceHint& hint) {
    if (!hint.facts.known || hint.facts.changedNs > hint.facts.takenNs - settleNs.load())
        return;
    ++notedCount_;
    // The same hint as read is only marked as met; only what differs is kept apart.
    const std::ptrdiff_t at = IndexOf(path);
    if (at >= 0) {
        const auto i = static_cast<std::size_t>(at);
        if (met_[i] == 0 && loaded_[i].hint.SameAs(hint)) {
            met_[i] = 1;
            return;
        }
        met_[i] = 2;
    }
    noted_.push_back({path, hint});
}

std::string SourceHints::Format(const std::vector<Entry>& hints) {
    // By folder, then name, in byte order; of two hints for one path, the later.
    std::vector<std::pair<std::pair<std::string_view, std::string_view>, std::size_t>> order;
    order.reserve(hints.size());
    for (std::size_t i = 0; i < hints.size(); ++i)
        order.push_back({SplitPath(hints[i].path), i});
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text(kHeader);
    text.reserve(kHeader.size() + hints.size() * 80);
    std::size_t count = 0;
    std::string_view current;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + 1 < order.size() && order[k + 1].first == order[k].first)
            continue; // a later hint for the same path follows
        const auto& [folder, name] = order[k].first;
        if (name.empty())
            continue; // no file named
        if (count == 0 || folder != current) {
            text += kFolderMark;
            AppendEscapedPath(text, folder);
            text += '\n';
            current = folder;
        }
        AppendHintLine(text, name, hints[order[k].second].hint);
        ++count;
    }
    const uint32_t crc = TextCrc(text);
    text += kTrailer;
    PutNumber(text, count, ' ');
    PutNumber(text, crc, '\n');
    return text;
}

bool SourceHints::Save(const std::string& path, const std::string& sourceFolder) {
    lastSaveSkipped_ = false;
    // What the file would hold: the hints of this run, and those read for files outside the
    // source folder (or for all files when the walk was not whole). When that is what it holds
    // already (every hint read inside the source met again as it was, nothing new), it stays.
    std::vector<Entry> kept;
    bool same = loadedWhole_ && noted_.empty();
    for (const LoadedFolder& folder : folders_) {
        const bool inside = FolderInside(folder.path, sourceFolder);
        for (std::size_t i = folder.first; i < folder.end; ++i)
            if (met_[i] == 0 && inside)
                same = false; // gone from the source: dropped
    }
    if (same) {
        lastSaveSkipped_ = true;
        return true;
    }
    kept.reserve(loaded_.size() + noted_.size());
    for (const LoadedFolder& folder : folders_) {
        const bool inside = FolderInside(folder.path, sourceFolder);
        for (std::size_t i = folder.first; i < folder.end; ++i)
            if (met_[i] == 1 || (met_[i] == 0 && !inside))
                kept.push_back({std::string(folder.path).append(loaded_[i].name), loaded_[i].hint});
    }
    kept.insert(kept.end(), noted_.begin(), noted_.end());
    // Only a hint file (or an empty file, which holds nothing to lose) is replaced: a file of
    // the user's that happens to bear the name is left as it is.
    shared::TargetRule rule;
    rule.mayReplace = [](int fd) {
        char start[kVersionedName.size()] = {};
        const ssize_t got = ::pread(fd, start, sizeof start, 0);
        return got == 0 || (got == static_cast<ssize_t>(sizeof start) &&
                            std::string_view(start, sizeof start) == kVersionedName);
    };
    shared::AtomicFileWriter writer;
    return writer.Open(path, rule) && writer.Write(Format(kept)) && writer.Commit();
}

} // namespace copier
