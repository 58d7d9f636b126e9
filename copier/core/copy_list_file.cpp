#include "copier/core/copy_list_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "copier/core/copy_host.h"
#include "shared/atomic_file.h"
#include "shared/number_text.h"

namespace copier {

namespace {

char* PutUnsigned(char* p, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

char* PutSigned(char* p, int32_t value) {
    if (value >= 0)
        return PutUnsigned(p, static_cast<uint32_t>(value));
    *p++ = '-';
    return PutUnsigned(p, 0u - static_cast<uint32_t>(value));
}

// Appends "Crc,Size,Width,Height\r\n" (at most 46 bytes).
void AppendLine(std::string& out, const CopyListEntry& e) {
    char line[48];
    char* p = PutUnsigned(line, e.Crc);
    *p++ = ',';
    p = PutUnsigned(p, e.Size);
    *p++ = ',';
    p = PutSigned(p, e.Width);
    *p++ = ',';
    p = PutSigned(p, e.Height);
    *p++ = '\r';
    *p++ = '\n';
    out.append(line, static_cast<std::size_t>(p - line));
}

// Splits the file's bytes into the pieces a line reader with a 1024-byte buffer meets: CR LF is
// one line end, each line (with its end) is cut into pieces of at most 1023 bytes, and a piece
// ends at its first NUL as a C string would. Bytes arrive in chunks of any size.
class PieceSplitter {
public:
    template <typename OnPiece> void Feed(std::string_view chunk, OnPiece&& onPiece) {
        std::size_t pos = 0;
        while (pos < chunk.size()) {
            const char* nl =
                static_cast<const char*>(std::memchr(chunk.data() + pos, '\n', chunk.size() - pos));
            if (!nl) {
                pending_.append(chunk.substr(pos));
                FlushLongPending(onPiece);
                return;
            }
            const std::size_t end = static_cast<std::size_t>(nl - chunk.data());
            std::string_view line = chunk.substr(pos, end - pos);
            if (!pending_.empty()) {
                pending_.append(line);
                EmitLine(pending_, true, onPiece);
                pending_.clear();
            } else {
                EmitLine(line, true, onPiece);
            }
            pos = end + 1;
        }
    }

    template <typename OnPiece> void Finish(OnPiece&& onPiece) {
        if (!pending_.empty())
            EmitLine(pending_, false, onPiece);
        pending_.clear();
    }

private:
    // The line's text without its LF (a CR before the LF belongs to the line end).
    template <typename OnPiece>
    static void EmitLine(std::string_view text, bool hasLineEnd, OnPiece&& onPiece) {
        if (hasLineEnd && !text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        const std::size_t total = text.size() + (hasLineEnd ? 1 : 0); // the LF counts
        for (std::size_t at = 0; at < total; at += kCopyListLinePiece) {
            std::string_view piece =
                at < text.size() ? text.substr(at, kCopyListLinePiece) : std::string_view{};
            const std::size_t nul = piece.find('\0');
            if (nul != std::string_view::npos)
                piece = piece.substr(0, nul);
            onPiece(piece);
        }
    }

    // A line without an end yet that has grown long: its complete pieces can go now (keeping
    // the last byte back in case it is the CR of a CR LF), so one endless line never fills memory.
    template <typename OnPiece> void FlushLongPending(OnPiece&& onPiece) {
        if (pending_.size() <= 64 * kCopyListLinePiece)
            return;
        const std::size_t whole = (pending_.size() - 1) / kCopyListLinePiece * kCopyListLinePiece;
        EmitLine(std::string_view(pending_).substr(0, whole), false, onPiece);
        pending_.erase(0, whole);
    }

    std::string pending_;
};

// True for a line as the writer makes it: four decimal numbers separated by single commas, the
// last two maybe negative.
bool IsEntryLine(std::string_view piece) {
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (piece.empty() || piece.front() != ',')
                return false;
            piece.remove_prefix(1);
        }
        if (field >= 2 && !piece.empty() && piece.front() == '-')
            piece.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9')
            ++digits;
        if (digits == 0 || digits > 10)
            return false;
        piece.remove_prefix(digits);
    }
    return piece.empty();
}

CopyListEntry EntryFromPiece(std::string_view piece) {
    // A field the line does not hold is 0.
    uint32_t fields[4] = {0, 0, 0, 0};
    shared::ReadCommaFields(piece, fields, 4);
    return {fields[0], fields[1], static_cast<int32_t>(fields[2]), static_cast<int32_t>(fields[3])};
}

// Adds pieces to the list in groups until memory runs out.
class EntryAdder {
public:
    EntryAdder(CopyList& list, CopyCounters& counters) : list_(list), counters_(counters) {}
    void operator()(std::string_view piece) {
        if (outOfMemory_)
            return;
        if (!IsEntryLine(piece))
            ++notEntries_;
        pending_[pendingCount_++] = EntryFromPiece(piece);
        if (pendingCount_ == kGroup)
            Flush();
    }
    // Adds what is waiting; call before the list or the counter is looked at.
    void Flush() {
        const std::size_t added = list_.AddMany(pending_, pendingCount_);
        counters_.CopyListCount =
            static_cast<int32_t>(static_cast<uint32_t>(counters_.CopyListCount) + added);
        if (added < pendingCount_)
            outOfMemory_ = true;
        pendingCount_ = 0;
    }
    bool OutOfMemory() const { return outOfMemory_; }
    // Lines (pieces) read by the lenient rule that the writer would not have made.
    std::size_t NotEntries() const { return notEntries_; }

private:
    static constexpr std::size_t kGroup = 256;
    CopyList& list_;
    CopyCounters& counters_;
    CopyListEntry pending_[kGroup];
    std::size_t pendingCount_ = 0;
    bool outOfMemory_ = false;
    std::size_t notEntries_ = 0;
};

} // namespace

std::string FormatCopyListLine(const CopyListEntry& entry) {
    std::string line;
    AppendLine(line, entry);
    return line;
}

std::string FormatCopyList(const CopyList& list) {
    std::string text;
    text.reserve(list.Count() * 32);
    for (std::size_t b = 0; b < CopyList::kBucketCount; ++b)
        for (const CopyListEntry& e : list.Bucket(b))
            AppendLine(text, e);
    return text;
}

uint64_t FormattedCopyListSize(const CopyList& list) {
    const auto digits = [](uint32_t value) {
        uint64_t n = 1;
        while (value >= 10) {
            value /= 10;
            ++n;
        }
        return n;
    };
    const auto signedDigits = [&](int32_t value) {
        return value >= 0 ? digits(static_cast<uint32_t>(value))
                          : 1 + digits(0u - static_cast<uint32_t>(value));
    };
    uint64_t size = 0;
    for (std::size_t b = 0; b < CopyList::kBucketCount; ++b)
        for (const CopyListEntry& e : list.Bucket(b))
            size += digits(e.Crc) + digits(e.Size) + signedDigits(e.Width) +
                    signedDigits(e.Height) + 5; // three commas and CR LF
    return size;
}

CopyListFileStatus ReadCopyListText(std::string_view bytes, CopyList& list,
                                    CopyCounters& counters) {
    PieceSplitter splitter;
    EntryAdder adder(list, counters);
    splitter.Feed(bytes, adder);
    splitter.Finish(adder);
    adder.Flush();
    return adder.OutOfMemory() ? CopyListFileStatus::OutOfMemory : CopyListFileStatus::Done;
}

CopyListFileStatus SaveCopyList(const std::string& path, const CopyList& list, CopyHost& host) {
    // Saves killed part-way (a list of millions of entries takes a while) leave full-size
    // temporaries behind; each save clears those of dead writers.
    shared::RemoveStaleTemporaries(path);
    shared::AtomicFileWriter writer;
    if (!writer.Open(path))
        return CopyListFileStatus::CannotOpen;
    host.CopyListBusy(CopyListWork::Saving);
    std::string block;
    block.reserve(1 << 20);
    // A list may hold an entry twice (a list loaded twice, a journal taken in before the list it
    // belongs to was loaded); the file holds each key once, as the copies it stands for are.
    const bool repeats = list.HoldsRepeats();
    for (std::size_t b = 0; b < CopyList::kBucketCount; ++b) {
        host.ProcessPendingMessages();
        const std::vector<CopyListEntry>& bucket = list.Bucket(b);
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            if (repeats && !list.FirstOfItsEquals(b, i))
                continue;
            AppendLine(block, bucket[i]);
            if (block.size() >= (1 << 20) - 64) {
                writer.Write(block);
                block.clear();
            }
        }
    }
    writer.Write(block);
    const bool committed = writer.Commit(shared::Durability::Sync);
    host.CopyListBusy(CopyListWork::None);
    return committed ? CopyListFileStatus::Done : CopyListFileStatus::WriteFailed;
}

CopyListFileStatus LoadCopyList(const std::string& path, CopyList& list, CopyCounters& counters,
                                CopyHost& host, std::size_t* notEntryLines) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CopyListFileStatus::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return CopyListFileStatus::CannotOpen;
    }
    host.CopyListBusy(CopyListWork::Loading);
    // Room for about as many entries as the file has lines (written lines are some 30 bytes),
    // so the index does not grow step by step during a large load. Only speed depends on it.
    try {
        list.Reserve(list.Count() + static_cast<std::size_t>(st.st_size) / 32);
    } catch (const std::bad_alloc&) {
    }

    static constexpr std::size_t kChunk = 4 << 20;
    std::string chunk(kChunk, '\0');
    PieceSplitter splitter;
    EntryAdder adder(list, counters);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), kChunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // a read error ends the file like its end, as a line reader would
        // Messages go through about once per 64 KiB, roughly as often as per line would let the
        // window repaint, without making a large load wait on the window system.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += 65536) {
            const std::size_t n = std::min<std::size_t>(65536, static_cast<std::size_t>(got) - at);
            splitter.Feed(std::string_view(chunk.data() + at, n), adder);
            host.ProcessPendingMessages();
            if (adder.OutOfMemory())
                break;
        }
        if (adder.OutOfMemory())
            break;
    }
    if (!adder.OutOfMemory())
        splitter.Finish(adder);
    adder.Flush();
    ::close(fd);
    if (notEntryLines != nullptr)
        *notEntryLines = adder.NotEntries();
    if (adder.OutOfMemory())
        host.AllocationFailed();
    host.CopyListBusy(CopyListWork::None);
    return adder.OutOfMemory() ? CopyListFileStatus::OutOfMemory : CopyListFileStatus::Done;
}

} // namespace copier
