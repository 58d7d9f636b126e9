// The fingerprints of the archived pictures, kept beside the copy list and never in it (the list
// file stays as it always was). Each entry holds a picture's perceptual fingerprint, its copy-list
// key and the path of its copy when the job made one.
//
// The file "LIST.looks" (beside "LIST") is text: the line "#MirvaneLookAlikes 1", then one line
// per entry,
//   fingerprint (16 hex digits) TAB Crc,Size,Width,Height TAB copy path TAB line check CR LF
// with bytes below 0x20, 0x7F and "%" of the path written as %XX, and the line check the CRC-32
// (8 hex digits) of everything before its TAB. It is replaced whole, atomically and synced, when
// the copy list is saved to LIST. A line whose check fails (damaged, cut short) is left out and
// counted; a file that does not begin with the header line is not ours: it is neither read nor
// ever written over.
//
// What a job registers between two saves goes at once to the journal "OWNER.looks.journal",
// beside the copy journal (OWNER: the job's first list, or its INI when it has none), in the same
// line format without the header, so that a job killed at any moment loses none of it: the next
// job on the same list takes it in. A saved fingerprint file holds everything its journals held,
// so they are removed after it, as the copy journal is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "copier/core/copy_list.h"
#include "copier/core/look_alike_index.h"
#include "copier/core/look_alike_report.h"

namespace copier {

struct LookAlikeEntry {
    uint64_t print = 0;
    CopyListEntry key;
    std::string copyPath; // "" when registered without a copy (list mode)
};

inline constexpr std::string_view kLookAlikeHeader = "#MirvaneLookAlikes 1\r\n";

// The fingerprint file of the copy list at `listPath`.
std::string LookAlikeFilePath(const std::string& listPath);
// The fingerprint journal of a job writing its copy journal beside `owner`.
std::string LookAlikeJournalPath(const std::string& owner);

// One entry's line, with its CR LF.
std::string FormatLookAlikeLine(const LookAlikeEntry& entry);
// Reads one line (without its line end); false when it is damaged.
bool ParseLookAlikeLine(std::string_view line, LookAlikeEntry& entry);

class LookAlikeStore {
public:
    // What a read gave.
    struct ReadResult {
        bool found = false;       // the file exists
        bool ours = true;         // it begins with the header (always for a journal)
        bool readFailed = false;  // it could not be read
        std::size_t damaged = 0;  // lines left out
        std::size_t added = 0;    // entries new to the store
    };

    // Adds an entry unless one with its key is held already. True when added.
    bool Add(const LookAlikeEntry& entry);
    // The entry with `key`, or null.
    const LookAlikeEntry* Find(const CopyListEntry& key) const;
    std::size_t Size() const { return entries_.size(); }
    const LookAlikeEntry& At(std::size_t i) const { return entries_[i]; }
    // The nearest entry within `maxDistance` bits of `print` (the first added among equals),
    // or null; `distance` gets its distance.
    const LookAlikeEntry* Nearest(uint64_t print, int maxDistance, int& distance) const;

    // A fingerprint file (with its header) or a journal (without), its entries added.
    ReadResult ReadFile(const std::string& path, bool journal);
    // The file's text: the header and every entry.
    std::string Format() const;
    // Writes the fingerprint file atomically, synced; never over a file that is not ours.
    bool Save(const std::string& path) const;

private:
    static uint64_t KeyHash(const CopyListEntry& key);

    std::vector<LookAlikeEntry> entries_;
    std::unordered_multimap<uint64_t, uint32_t> byKey_;
    LookAlikeIndex index_; // ids are positions in entries_
};

// True when the file at `path` begins with the header (or is empty): a file we may replace.
bool IsLookAlikeFile(int fd);

// The append-only journal of one job's new entries.
class LookAlikeJournal {
public:
    LookAlikeJournal() = default;
    ~LookAlikeJournal();
    LookAlikeJournal(const LookAlikeJournal&) = delete;
    LookAlikeJournal& operator=(const LookAlikeJournal&) = delete;

    // Names the journal; a different name closes the old one.
    void SetPath(const std::string& path);
    const std::string& Path() const { return path_; }
    // Writes one line at once (it survives the process being killed). False when the journal
    // cannot be written; it is then given up until its path is set again.
    bool Append(const LookAlikeEntry& entry);
    // Puts what was appended on the disk.
    void Sync();
    // True when this process appended lines since the journal was named.
    bool Written() const { return written_; }
    void Close();

private:
    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
    bool written_ = false;
};

} // namespace copier
