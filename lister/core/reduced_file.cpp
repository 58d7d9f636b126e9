/*
 * Judges from the first bytes of an existing file, and from sizes and times, whether a reduced
 * file is kept, made again or left alone. StampOf takes a source's size and time,
 * ReducedImageComment writes them as text and StampInComment parses exactly that text, so the two
 * must change together. DecideReducedFile opens what stands at the target and judges it through
 * ReadReducedFileHead and CountsAsReducedImage. The rule from ReducedFileTargetRule puts an open
 * file through the same test, so both agree on what may be replaced.
 */
#include "lister/core/reduced_file.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lister {

namespace {

// These pieces are also what StampInComment matches: with other wording, marks in existing files
// are no longer recognised and those files are judged by size and time alone.
constexpr char kMarkPrefix[] = "Ondrel reduced image; source ";
constexpr char kMarkBytes[] = " bytes, modified ";
// What is read of a file to judge it: our mark follows the JFIF header and the frame header
// follows the tables, all within the first thousand bytes of a reduced image; a file whose frame
// header lies further on is read again up to the most, so that a rerun over a large collection
// reads little of each file.
constexpr std::size_t kFirstHeadBytes = 4 * 1024;
constexpr std::size_t kHeadBytes = 64 * 1024;

constexpr unsigned char kComment = 0xFE;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kEndOfImage = 0xD9;

// C4, C8 and CC lie inside the range but start no frame in JPEG, so a size must not be read from
// them.
bool IsFrameMarker(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// On failure, overflow included, `text` stays as it was; on success the digits are cut off, so
// calls can be chained over one view.
template <class Number> bool ReadNumber(std::string_view& text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// pread leaves the descriptor's offset alone and counts from the start, so the same file can be
// read again with a larger limit. A short file or a read error gives fewer bytes, not a failure.
std::vector<unsigned char> ReadHead(int fd, std::size_t most) {
    std::vector<unsigned char> bytes(most);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The head of the bytes read from the start of a file.
ReducedFileHead ReadHeadBytes(const std::vector<unsigned char>& bytes) {
    ReducedFileHead head;
    const std::size_t size = bytes.size();
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return head;
    std::size_t at = 2;
    while (at < size) {
        if (bytes[at] != 0xFF)
            return head; // not a marker where one must stand
        // FF may be repeated as fill before the marker's code.
        while (at < size && bytes[at] == 0xFF)
            ++at;
        if (at >= size)
            return head;
        const unsigned char marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (marker == kStartOfScan || marker == kEndOfImage || at + 2 > size)
            return head; // no frame header before the picture data
        // The length is big-endian and counts its own two bytes: 00 10 gives 16, so 14 bytes of
        // payload. Below 2 the payload size would wrap round. A segment running past the bytes
        // read ends the walk with `jpeg` still false, which makes ReadReducedFileHead try the
        // larger head.
        const std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
        if (length < 2 || at + length > size)
            return head;
        const unsigned char* payload = bytes.data() + at + 2;
        const std::size_t payloadSize = length - 2;
        if (marker == kComment && !head.mark)
            head.mark =
                StampInComment(std::string(reinterpret_cast<const char*>(payload), payloadSize));
        if (IsFrameMarker(marker)) {
            if (payloadSize < 5)
                return head;
            // The payload starts with one byte of sample precision, then height before width: 01
            // E0 02 80 gives height 480 and width 640.
            head.jpeg = true;
            head.height = payload[1] << 8 | payload[2];
            head.width = payload[3] << 8 | payload[4];
            return head;
        }
        at += length;
    }
    return head;
}

bool SourceNewer(const SourceStamp& source, const struct stat& target) {
    if (source.seconds != target.st_mtim.tv_sec)
        return source.seconds > target.st_mtim.tv_sec;
    return source.nanoseconds > target.st_mtim.tv_nsec;
}

} // namespace

std::optional<SourceStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return SourceStamp{static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec,
                       info.st_mtim.tv_nsec};
}

std::string ReducedImageComment(const SourceStamp& source) {
    std::string nanoseconds = std::to_string(source.nanoseconds);
    // Padded to the nine digits StampInComment demands: 5000000 becomes 005000000.
    nanoseconds.insert(0, 9 - std::min<std::size_t>(9, nanoseconds.size()), '0');
    return kMarkPrefix + std::to_string(source.size) + kMarkBytes + std::to_string(source.seconds) +
           "." + nanoseconds;
}

std::optional<SourceStamp> StampInComment(const std::string& comment) {
    std::string_view text = comment;
    SourceStamp stamp;
    if (!TakePrefix(text, kMarkPrefix) || !ReadNumber(text, stamp.size) ||
        !TakePrefix(text, kMarkBytes) || !ReadNumber(text, stamp.seconds) ||
        !TakePrefix(text, ".") || text.size() != 9 || !ReadNumber(text, stamp.nanoseconds) ||
        !text.empty())
        return std::nullopt;
    return stamp;
}

ReducedFileHead ReadReducedFileHead(int fd) {
    std::vector<unsigned char> bytes = ReadHead(fd, kFirstHeadBytes);
    // Only a full buffer can mean that the file goes on; a shorter one already holds all there is
    // to judge.
    if (bytes.size() == kFirstHeadBytes) {
        ReducedFileHead head = ReadHeadBytes(bytes);
        if (head.jpeg)
            return head;
        bytes = ReadHead(fd, kHeadBytes);
    }
    return ReadHeadBytes(bytes);
}

bool CountsAsReducedImage(const ReducedFileHead& head, int32_t limit) {
    if (!head.jpeg)
        return false;
    // A mark outweighs the size, so a marked file made under a larger limit still counts.
    if (head.mark)
        return true;
    return head.width >= 1 && head.height >= 1 && head.width <= limit && head.height <= limit;
}

ReducedFileAction DecideReducedFile(const std::string& targetPath,
                                    const std::optional<SourceStamp>& source, int64_t width,
                                    int64_t height, int32_t limit, bool alwaysMake) {
    struct stat info {};
    if (lstat(targetPath.c_str(), &info) != 0)
        return ReducedFileAction::Make; // nothing there (or nothing that can be looked at)
    if (S_ISLNK(info.st_mode))
        return ReducedFileAction::LeaveLink;
    if (S_ISDIR(info.st_mode))
        return ReducedFileAction::Make;
    if (!S_ISREG(info.st_mode))
        return ReducedFileAction::LeaveNotOurs;
    // The path may change after lstat: O_NOFOLLOW refuses a link put there since (ELOOP),
    // O_NONBLOCK keeps a pipe from blocking the open, and fstat then judges the file really
    // opened.
    const int fd = open(targetPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ELOOP ? ReducedFileAction::LeaveLink : ReducedFileAction::Make;
    struct stat opened {};
    const bool regular = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    const ReducedFileHead head = regular ? ReadReducedFileHead(fd) : ReducedFileHead{};
    close(fd);
    if (regular && opened.st_size == 0)
        return ReducedFileAction::Make; // an empty file holds nothing to lose
    if (!regular || !CountsAsReducedImage(head, limit))
        return ReducedFileAction::LeaveNotOurs;
    if (alwaysMake || head.width != width || head.height != height)
        return ReducedFileAction::Make;
    if (!source)
        return ReducedFileAction::Reuse; // a source that cannot be looked at cannot be drawn
    // A mark must match exactly, so a source replaced by an older copy also causes a remake.
    // Without a mark only a later source time does; equal times mean reuse.
    const bool changed = head.mark ? *head.mark != *source : SourceNewer(*source, opened);
    return changed ? ReducedFileAction::Make : ReducedFileAction::Reuse;
}

shared::TargetRule ReducedFileTargetRule(int32_t limit) {
    shared::TargetRule rule;
    rule.followLinks = false;
    // `limit` is captured by value because the rule is used after this function has returned.
    rule.mayReplace = [limit](int fd) {
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_size == 0)
            return true;
        return CountsAsReducedImage(ReadReducedFileHead(fd), limit);
    };
    return rule;
}

} // namespace lister
