// The copy journal: what a job has registered since the copy list was last saved, kept on disk
// as it goes, so that a job killed at any moment (SIGKILL, a crash, a power cut) leaves a record
// from which the next job restores both the list entries and the moving numbers. Without it the
// list and the numbers are written only at the end, and a killed job's copies are copied again.
//
// A job's journal lies beside the first copy-list file it works on ("<list path>.journal": a list
// it loaded, or the one the command line will save to), or, for a job without one, beside its
// settings file ("<INI path>.journal"). A journal thus goes only into a job on its own list: one
// INI is often shared by several collections, and entries of one list's copies taken into
// another would make that list name copies it does not have. The lock on the list or the INI
// makes one process at a time the journal's writer. A list's journal is taken into the next job
// on that list (at its start or a save to it); the INI's into the next job on that INI (at the
// window's start too); a journal is removed once a list holding it has been saved to its owner
// (the INI's by any save).
//
// The file is append-only text, one line per registered file:
//   Crc,Size,Width,Height<TAB>DestFolderNumber<TAB>RenameNumber<TAB>copy path<CR LF>
// the copy-list line followed by the numbers as they stood after the file was placed and the path
// of its copy (empty in list mode; bytes below 0x20, 0x7F and "%" written as %XX). A line is
// written as soon as its file is registered, so it survives the process whatever kills it. Every
// so often the destination file systems are synced and the line "#synced" is appended and the
// journal synced: lines before it name copies that are on disk. Lines after the last "#synced"
// may have reached the disk before their copies did (a power cut), so they are taken only when
// their copy is there with the registered size and CRC. An incomplete or malformed line (a write
// cut short) is ignored.
//
// A copy written under a hidden temporary name (on file systems without unnamed files) is
// announced before the temporary is made by the line "+" copy path <TAB> temporary name <CR LF>
// (escaped as the copy path). Where the temporary is still there at the next start, the copy
// never got its name: the temporary and the empty file that may reserve the name are removed and
// no entry for that path counts. Earlier versions skip such lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "copier/core/copy_list.h"

namespace copier {

class ChCRC32;

struct JournalReplay {
    std::vector<CopyListEntry> entries;
    bool hasNumbers = false; // the numbers of the last complete line
    int32_t destFolderNumber = 0;
    int32_t renameNumber = 0;
};

// Whether the copy at `path` holds what `entry` describes.
using CopyOnDisk = std::function<bool(const CopyListEntry& entry, const std::string& path)>;
// Takes away what a copy announced with its temporary left if it never got its name; true then.
using UnfinishedCopy =
    std::function<bool(const std::string& path, const std::string& temporaryName)>;

// One journal line for a registered file, with its CR LF.
std::string FormatJournalLine(const CopyListEntry& entry, int32_t destFolderNumber,
                              int32_t renameNumber, const std::string& copyPath);
// The line that takes back the last line naming `copyPath`: "-" and the path, with its CR LF.
// A copy is journalled just before it gets its name; one that then did not get it, or was taken
// back, is cancelled this way.
std::string FormatCancelLine(const std::string& copyPath);
// The line that announces a copy written as the temporary `temporaryName` beside `copyPath`.
std::string FormatTemporaryLine(const std::string& copyPath, const std::string& temporaryName);

// Reads journal text (whole lines from a line start). Entries before the last "#synced" line are
// taken as they are; later ones with a copy path only when `copyOnDisk` confirms the copy. A
// cancel line drops the last entry before it with its path (its numbers still count). A temporary
// line for which `unfinished` says the copy never got its name drops the entries with its path,
// before and after it.
JournalReplay ParseJournal(std::string_view bytes, const CopyOnDisk& copyOnDisk,
                           const UnfinishedCopy& unfinished = {});

// True when the file at `path` is a regular file with the entry's size (low 32 bits) and CRC.
bool CopyMatchesEntry(const ChCRC32& crc, const CopyListEntry& entry, const std::string& path);

// The journal kept for the settings file `iniPath` (links followed), or "" when there is none.
std::string JournalPathFor(const std::string& iniPath);

// When a journal's lines are due for a commit (the destinations flushed, the lines marked as
// naming copies on disk). A job started after a killed one checks each line after the last commit
// against its copy, read back whole; a commit flushes the destinations and stops the job while
// the disk writes. Measured on ext4 for 4 KiB copies (bench/copier/run.sh, set replay20k), such a
// line costs about 16 us with the copies in the page cache and 160 us without (as after a power
// cut). A commit every kJournalCommitLines lines bounds that check at about 1.3 s cold (0.13 s
// warm), about the time the job took to copy them; kJournalCommitBytes of copies bounds it alike
// for large copies, whose check reads every byte (about a second per GiB cold here); and
// kJournalCommitInterval, the kernel's own default age for writing dirty data back, bounds how
// long a line waits (by then the kernel has written most of its copy, so the flush costs little).
inline constexpr int kJournalCommitLines = 8192;
inline constexpr uint64_t kJournalCommitBytes = uint64_t{1} << 30;
inline constexpr std::chrono::seconds kJournalCommitInterval{30};

class CopyJournal {
public:
    CopyJournal() = default;
    ~CopyJournal();
    CopyJournal(const CopyJournal&) = delete;
    CopyJournal& operator=(const CopyJournal&) = delete;

    // Names the journal file; a different name forgets what was known of the old one.
    void SetPath(const std::string& path);
    const std::string& Path() const { return path_; }

    // What the journal holds that this process has neither written nor read before: the whole
    // file when it is not the one last seen (left by a killed job, or made anew by another
    // process), else the lines appended since. The caller holds the settings file's lock.
    JournalReplay TakeUnknown(const ChCRC32& crc);

    // Appends one registered file's line (written at once; synced by Commit). A journal that
    // cannot be written is given up for the rest of the run: the job goes on as without one.
    void Append(const CopyListEntry& entry, int32_t destFolderNumber, int32_t renameNumber,
                const std::string& copyPath);
    // Appends a cancel line for a copy appended before (see FormatCancelLine).
    void Cancel(const std::string& copyPath);
    // Appends the line that announces a copy's temporary (see FormatTemporaryLine).
    void AnnounceTemporary(const std::string& copyPath, const std::string& temporaryName);
    // True when enough lines or time have gone by since the last Commit.
    bool CommitDue() const;
    // The lines appended since the last Commit.
    int Uncommitted() const { return uncommitted_; }
    // Syncs the file systems holding `destinations`, then marks every line so far as naming
    // copies on disk and syncs the journal.
    void Commit(const std::set<std::string>& destinations);

    // True when the journal file holds lines this process did not write itself.
    bool HoldsOthersLines() const { return othersLines_; }
    // True when the file is still the one this process last wrote or read, unchanged since.
    bool Unchanged() const;
    // Removes the journal file (its lines are in a saved list, or not wanted).
    void Remove();

private:
    bool OpenForAppend();
    bool AppendLine(const std::string& line);
    void CloseFile();
    void NoteFileState();
    void NoteAppended(std::size_t bytes);

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;      // the journal could not be written: given up
    bool othersLines_ = false; // lines from another process were taken in
    bool known_ = false;       // dev_, ino_ and size_ describe the file as last seen
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    off_t size_ = 0;
    int uncommitted_ = 0;
    uint64_t uncommittedBytes_ = 0; // the sizes of the copies the uncommitted lines name
    std::chrono::steady_clock::time_point firstUncommitted_;
};

} // namespace copier
