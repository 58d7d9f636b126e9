#include "copier/core/copy_journal.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "copier/core/copy_list_file.h"
#include "copier/core/crc32.h"
#include "copier/core/destination_sync.h"
#include "copier/core/file_copy.h"
#include "copier/core/line_file_text.h"
#include "shared/file_system.h"
#include "shared/resolved_path.h"

namespace copier {

namespace {

constexpr std::string_view kSyncedLine = "#synced\r\n";

void SyncFolderOf(const std::string& path) {
    (void)shared::fs::SyncFolder(std::filesystem::path(path).parent_path().string());
}

// Reads the whole of `text` as a decimal number of type T (an optional "-" for signed types).
template <typename T> bool ReadNumber(std::string_view text, T& value) {
    if (text.empty() || text.front() == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits `line` at `separator` into exactly `count` fields (the last takes the rest).
bool Split(std::string_view line, char separator, std::string_view* fields, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t at = line.find(separator);
        if (at == std::string_view::npos)
            return false;
        fields[i] = line.substr(0, at);
        line.remove_prefix(at + 1);
    }
    fields[count - 1] = line;
    return true;
}

struct JournalLine {
    CopyListEntry entry;
    int32_t destFolderNumber = 0;
    int32_t renameNumber = 0;
    std::string copyPath;
};

bool ParseLine(std::string_view line, JournalLine& out) {
    std::string_view parts[4];
    if (!Split(line, '\t', parts, 4))
        return false;
    std::string_view numbers[4];
    if (!Split(parts[0], ',', numbers, 4))
        return false;
    return ReadNumber(numbers[0], out.entry.Crc) && ReadNumber(numbers[1], out.entry.Size) &&
           ReadNumber(numbers[2], out.entry.Width) && ReadNumber(numbers[3], out.entry.Height) &&
           ReadNumber(parts[1], out.destFolderNumber) && ReadNumber(parts[2], out.renameNumber) &&
           UnescapePath(parts[3], out.copyPath);
}

} // namespace

std::string FormatJournalLine(const CopyListEntry& entry, int32_t destFolderNumber,
                              int32_t renameNumber, const std::string& copyPath) {
    std::string line = FormatCopyListLine(entry);
    line.resize(line.size() - 2); // without its CR LF
    line += '\t';
    line += std::to_string(destFolderNumber);
    line += '\t';
    line += std::to_string(renameNumber);
    line += '\t';
    AppendEscapedPath(line, copyPath);
    line += "\r\n";
    return line;
}

std::string FormatCancelLine(const std::string& copyPath) {
    std::string line = "-";
    AppendEscapedPath(line, copyPath);
    line += "\r\n";
    return line;
}

std::string FormatTemporaryLine(const std::string& copyPath, const std::string& temporaryName) {
    std::string line = "+";
    AppendEscapedPath(line, copyPath);
    line += '\t';
    AppendEscapedPath(line, temporaryName);
    line += "\r\n";
    return line;
}

namespace {

// The entries taken so far, with the copy path of each.
struct TakenEntries {
    JournalReplay& replay;
    std::vector<std::string> paths;

    void DropLast(const std::string& path) {
        for (std::size_t i = paths.size(); i-- > 0;)
            if (paths[i] == path) {
                replay.entries.erase(replay.entries.begin() + static_cast<long>(i));
                paths.erase(paths.begin() + static_cast<long>(i));
                return;
            }
    }
};

// A temporary line: "+" already taken off. True with the copy path when its copy never got its
// name (and what it left is gone).
bool UnfinishedTemporary(std::string_view line, const UnfinishedCopy& unfinished,
                         std::string& path) {
    std::string_view fields[2];
    std::string temporaryName;
    return unfinished && Split(line, '\t', fields, 2) && UnescapePath(fields[0], path) &&
           UnescapePath(fields[1], temporaryName) && !path.empty() &&
           unfinished(path, temporaryName);
}

} // namespace

JournalReplay ParseJournal(std::string_view bytes, const CopyOnDisk& copyOnDisk,
                           const UnfinishedCopy& unfinished) {
    // Only whole lines count: a last line without its end was cut short.
    const std::size_t end = bytes.rfind('\n');
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(0, end + 1);
    // The last "#synced" line starts a line: the same bytes at the end of a copy path (a file
    // named "x#synced") must not pass the lines before it off as synced.
    std::size_t syncedUpTo = bytes.rfind(std::string("\n").append(kSyncedLine));
    if (syncedUpTo != std::string_view::npos)
        ++syncedUpTo;
    else
        syncedUpTo = 0; // none, or the first line: nothing before it

    JournalReplay replay;
    JournalLine parsed;
    TakenEntries taken{replay, {}};
    std::set<std::string> neverNamed; // copies whose temporaries were left
    std::string cancelled;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t nl = bytes.find('\n', at);
        std::string_view line = bytes.substr(at, nl - at);
        const bool synced = at < syncedUpTo;
        at = nl + 1;
        if (line.empty() || line.back() != '\r')
            continue;
        line.remove_suffix(1);
        if (!line.empty() && line.front() == '-') {
            if (UnescapePath(line.substr(1), cancelled) && !cancelled.empty())
                taken.DropLast(cancelled);
            continue;
        }
        if (!line.empty() && line.front() == '+') {
            if (UnfinishedTemporary(line.substr(1), unfinished, cancelled)) {
                taken.DropLast(cancelled);
                neverNamed.insert(cancelled);
            }
            continue;
        }
        if (line.empty() || line.front() == '#' || !ParseLine(line, parsed))
            continue;
        // The numbers move on whether or not the copy made it: a number once handed out is
        // never handed out again.
        replay.hasNumbers = true;
        replay.destFolderNumber = parsed.destFolderNumber;
        replay.renameNumber = parsed.renameNumber;
        if (!parsed.copyPath.empty() && neverNamed.count(parsed.copyPath) != 0)
            continue;
        if (synced || parsed.copyPath.empty() || copyOnDisk(parsed.entry, parsed.copyPath)) {
            replay.entries.push_back(parsed.entry);
            taken.paths.push_back(parsed.copyPath);
        }
    }
    return replay;
}

bool CopyMatchesEntry(const ChCRC32& crc, const CopyListEntry& entry, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint32_t>(st.st_size) != entry.Size)
        return false;
    uint32_t value = 0;
    return crc.FileCrc(path, value) && value == entry.Crc;
}

std::string JournalPathFor(const std::string& iniPath) {
    if (iniPath.empty())
        return {};
    // Absolute before resolved, so that the journal of a relative INI not made yet is the one
    // the job finds again once the INI exists.
    return shared::ResolvedFilePath(iniPath) + ".journal";
}

CopyJournal::~CopyJournal() {
    CloseFile();
}

void CopyJournal::SetPath(const std::string& path) {
    if (path == path_)
        return;
    CloseFile();
    path_ = path;
    failed_ = false;
    othersLines_ = false;
    known_ = false;
    uncommitted_ = 0;
    uncommittedBytes_ = 0;
}

void CopyJournal::CloseFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void CopyJournal::NoteAppended(std::size_t bytes) {
    // This process is the journal's one writer (it holds the owner's lock) and appends whole
    // lines, so the file's size follows from what it wrote without looking the file up again.
    if (known_)
        size_ += static_cast<off_t>(bytes);
}

void CopyJournal::NoteFileState() {
    struct stat st {};
    known_ = !path_.empty() && ::stat(path_.c_str(), &st) == 0;
    if (known_) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        size_ = st.st_size;
    }
}

bool CopyJournal::Unchanged() const {
    struct stat st {};
    const bool exists = !path_.empty() && ::stat(path_.c_str(), &st) == 0;
    if (!exists)
        return !known_;
    return known_ && st.st_dev == dev_ && st.st_ino == ino_ && st.st_size == size_;
}

JournalReplay CopyJournal::TakeUnknown(const ChCRC32& crc) {
    JournalReplay replay;
    if (path_.empty())
        return replay;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Gone (saved and removed by another process): what we appended went with it.
        CloseFile();
        known_ = false;
        return replay;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return replay;
    }
    const bool sameFile = known_ && st.st_dev == dev_ && st.st_ino == ino_;
    if (!sameFile)
        CloseFile(); // our descriptor, if any, is on a file that is no longer the journal
    off_t from = sameFile ? size_ : 0;
    if (from > st.st_size)
        from = 0;
    std::string bytes(static_cast<std::size_t>(st.st_size - from), '\0');
    // A read that fails part-way keeps what came before it, as the end of the file would.
    const std::size_t got = shared::fs::ReadAt(fd, bytes.data(), bytes.size(), from).value;
    ::close(fd);
    bytes.resize(got);
    if (!bytes.empty()) {
        replay = ParseJournal(
            bytes,
            [&crc](const CopyListEntry& entry, const std::string& path) {
                return CopyMatchesEntry(crc, entry, path);
            },
            RemoveUnfinishedCopy);
        othersLines_ = true;
    }
    known_ = true;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = from + static_cast<off_t>(got);
    return replay;
}

bool CopyJournal::OpenForAppend() {
    if (fd_ >= 0)
        return true;
    if (failed_ || path_.empty())
        return false;
    struct stat before {};
    const bool existed = ::stat(path_.c_str(), &before) == 0;
    fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
        failed_ = true;
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        CloseFile();
        failed_ = true;
        return false;
    }
    // A line cut short by a killed writer is ended, so that ours start on a line of their own.
    char last = '\n';
    if (st.st_size > 0 && shared::fs::ReadAt(fd_, &last, 1, st.st_size - 1).value == 1 &&
        last != '\n')
        WriteAll(fd_, "\r\n");
    if (!existed)
        SyncFolderOf(path_); // the journal's name must survive a power cut as its lines do
    NoteFileState();
    return true;
}

void CopyJournal::Append(const CopyListEntry& entry, int32_t destFolderNumber, int32_t renameNumber,
                         const std::string& copyPath) {
    if (!OpenForAppend())
        return;
    const std::string line = FormatJournalLine(entry, destFolderNumber, renameNumber, copyPath);
    if (!WriteAll(fd_, line)) {
        CloseFile();
        failed_ = true;
        return;
    }
    if (uncommitted_++ == 0)
        firstUncommitted_ = std::chrono::steady_clock::now();
    uncommittedBytes_ += entry.Size;
    NoteAppended(line.size());
}

bool CopyJournal::AppendLine(const std::string& line) {
    if (!OpenForAppend())
        return false;
    if (!WriteAll(fd_, line)) {
        CloseFile();
        failed_ = true;
        return false;
    }
    NoteAppended(line.size());
    return true;
}

void CopyJournal::Cancel(const std::string& copyPath) {
    if (AppendLine(FormatCancelLine(copyPath)) && uncommitted_++ == 0)
        firstUncommitted_ = std::chrono::steady_clock::now();
}

void CopyJournal::AnnounceTemporary(const std::string& copyPath, const std::string& temporaryName) {
    (void)AppendLine(FormatTemporaryLine(copyPath, temporaryName));
}

bool CopyJournal::CommitDue() const {
    return uncommitted_ >= kJournalCommitLines || uncommittedBytes_ >= kJournalCommitBytes ||
           (uncommitted_ > 0 &&
            std::chrono::steady_clock::now() - firstUncommitted_ >= kJournalCommitInterval);
}

void CopyJournal::Commit(const std::set<std::string>& destinations) {
    if (uncommitted_ == 0 || fd_ < 0)
        return;
    SyncDestinations(destinations);
    if (WriteAll(fd_, kSyncedLine)) {
        NoteAppended(kSyncedLine.size());
        (void)shared::fs::SyncFileData(fd_);
    } else {
        NoteFileState();
    }
    uncommitted_ = 0;
    uncommittedBytes_ = 0;
}

void CopyJournal::Remove() {
    CloseFile();
    if (!path_.empty() && ::unlink(path_.c_str()) == 0)
        SyncFolderOf(path_);
    known_ = false;
    othersLines_ = false;
    uncommitted_ = 0;
    uncommittedBytes_ = 0;
}

} // namespace copier
