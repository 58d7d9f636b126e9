// Listing a folder the way both programs need it: names sorted by their bytes with A-Z folded
// (the file system's own order is no order on Linux), hidden and system files left out, and a
// walk guard so that a link loop never makes a folder walk enter the same folder twice.
//
// An ordinary file is a regular file, or a symbolic link to one. Hidden means the name starts
// with "."; "system" means anything that is neither a regular file nor a folder (devices,
// sockets, FIFOs, dangling links). "." and ".." are never returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace shared {

struct FolderEntry {
    std::string name; // the name as the file system holds it, no folder part
    bool isFolder = false;
    bool isLink = false;      // a symbolic link (what it leads to gave isFolder and the size)
    uint64_t size = 0;        // bytes; 0 for folders
    int64_t modifiedTime = 0; // last-write time, seconds since the Unix epoch
};

enum class FolderListing {
    FilesOnly,       // ordinary files that are not hidden
    FilesAndFolders, // the same, plus every folder (hidden ones too)
};

// Whether the caller needs each entry's size and last-write time. Without them, an entry whose
// type the folder itself records (a regular file, a folder, a device) is sorted by that type
// with no look at the entry; links and entries of unrecorded type are still looked up, as they
// must be to tell what they lead to. Size and modifiedTime are then 0.
enum class EntryDetails { SizesAndTimes, NamesOnly };

// The folder's entries in listing order, or nothing when the folder cannot be opened.
std::optional<std::vector<FolderEntry>>
ListFolder(const std::string& folder, FolderListing what,
           EntryDetails details = EntryDetails::SizesAndTimes);

// A folder's own status, taken on the open folder just before its entries are read. Adding,
// removing or renaming an entry moves the folder's change time on (and the kind of an entry that
// is no link never changes), so a folder whose status is the same later holds the same entries,
// but for its links, whose targets may change meanwhile. A change in the same clock tick as the
// listing may leave the times as they were: a stamp taken less than kFolderSettleNs after the
// folder's last change is not settled, and vouches for nothing.
struct FolderStamp {
    bool settled = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
};

// The file systems the programs read keep times to a clock tick of a few milliseconds at most;
// two seconds also covers those that keep them to the second.
constexpr int64_t kFolderSettleNs = 2'000'000'000;

// A folder's listing with what a later look needs to take it again instead of listing anew.
struct ListedFolder {
    std::vector<FolderEntry> entries; // in listing order
    FolderStamp stamp;
    // Whether some entry that is not hidden is a symbolic link, or could not be looked at: what
    // such an entry is can change while the folder stays as it is.
    bool linksInside = false;
};

// ListFolder with the folder's stamp; nothing when the folder cannot be opened (errno tells why).
std::optional<ListedFolder> ListFolderStamped(const std::string& folder, FolderListing what,
                                              EntryDetails details);

// True when `listed` is settled and the folder at `folder` still has that status: it holds the
// entries it held when it was listed.
bool FolderUnchanged(const std::string& folder, const FolderStamp& listed);

// How many folders' entries have been read since the program started: the seam through which
// tests and benchmarks see what a kept listing spared.
uint64_t FoldersListed();

// Tests only: the settle time in force (kFolderSettleNs otherwise).
void SetFolderSettleNsForTests(int64_t ns);

// How many entries ListFolder(folder, FilesOnly) would give, without sorting or keeping names
// and with no look at entries whose type the folder records; nothing when it cannot be opened.
std::optional<std::size_t> CountFolderFiles(const std::string& folder);

// One entry looked up by its path under the same rules: a hidden or system file is not found.
// Folders are found only when `what` asks for them.
std::optional<FolderEntry> LookUpEntry(const std::string& path, FolderListing what);

bool FolderExists(const std::string& path);
// True when anything (file, folder, link, device) exists under the path.
bool PathExists(const std::string& path);

// Remembers the folders a walk has entered by their device and inode, so a folder reached again
// through a link (a loop, or two links to one place) is walked only once.
class VisitedFolders {
public:
    // True the first time a folder is met; false when it was entered before or cannot be read.
    bool FirstVisit(const std::string& folder);

private:
    std::set<std::pair<uint64_t, uint64_t>> seen_;
};

} // namespace shared
