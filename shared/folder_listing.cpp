#include "shared/folder_listing.h"

#include "shared/ascii_case.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shared {

namespace {

std::atomic<int64_t> folderSettleNs{kFolderSettleNs};
std::atomic<uint64_t> foldersListed{0};

int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FolderStamp StampOf(const struct stat& st, int64_t nowNs) {
    FolderStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.modifiedNs = Nanoseconds(st.st_mtim);
    stamp.changedNs = Nanoseconds(st.st_ctim);
    stamp.settled = stamp.changedNs <= nowNs - folderSettleNs.load(std::memory_order_relaxed);
    return stamp;
}

bool IsHiddenName(const char* name) {
    return name[0] == '.';
}

// Applies the listing rules to one entry whose stat() (links followed) is known.
std::optional<FolderEntry> Classify(const std::string& name, const struct stat& st,
                                    FolderListing what) {
    FolderEntry entry;
    entry.name = name;
    if (S_ISDIR(st.st_mode)) {
        if (what != FolderListing::FilesAndFolders)
            return std::nullopt;
        entry.isFolder = true;
    } else if (S_ISREG(st.st_mode)) {
        if (IsHiddenName(name.c_str()))
            return std::nullopt;
        entry.size = static_cast<uint64_t>(st.st_size);
    } else {
        return std::nullopt; // a "system" entry
    }
    entry.modifiedTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    return entry;
}

// The type the folder records for an entry, as the file mode bits a stat would give, or 0 when
// it records none (or records a link, which only a stat can follow).
mode_t RecordedType(const dirent& d) {
    switch (d.d_type) {
    case DT_REG:
        return S_IFREG;
    case DT_DIR:
        return S_IFDIR;
    case DT_CHR:
        return S_IFCHR;
    case DT_BLK:
        return S_IFBLK;
    case DT_FIFO:
        return S_IFIFO;
    case DT_SOCK:
        return S_IFSOCK;
    default:
        return 0; // DT_LNK, DT_UNKNOWN
    }
}

// Whether the entry is a symbolic link, for a folder that does not record its entries' types.
bool IsLinkAt(int dirFd, const char* name) {
    struct stat st {};
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// What a walk over a folder's entries noticed besides the entries it kept.
struct WalkNotes {
    FolderStamp stamp;
    bool linksInside = false;
};

// Calls `take` with each entry of the folder that the listing rules keep. False when the
// folder cannot be opened (errno tells why). With `notes`, the folder's stamp is taken before
// its entries are read.
template <class Take>
bool WalkEntries(const std::string& folder, FolderListing what, EntryDetails details, Take take,
                 WalkNotes* notes = nullptr) {
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr)
        return false;
    foldersListed.fetch_add(1, std::memory_order_relaxed);
    const int dirFd = dirfd(dir);
    if (notes != nullptr) {
        struct timespec now {};
        struct stat st {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (::fstat(dirFd, &st) == 0)
            notes->stamp = StampOf(st, Nanoseconds(now));
    }
    while (const dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // A hidden entry can only matter when it is a folder: skip the stat for hidden files
        // whose type the directory already tells.
        if (IsHiddenName(name) &&
            (what == FolderListing::FilesOnly ||
             (d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN)))
            continue;
        struct stat st {};
        const mode_t recorded = details == EntryDetails::NamesOnly ? RecordedType(*d) : 0;
        if (recorded != 0)
            st.st_mode = recorded;
        else if (fstatat(dirFd, name, &st, 0) != 0) {
            // A dangling link or an entry gone meanwhile: either may be a file by the next look.
            if (notes != nullptr && !IsHiddenName(name))
                notes->linksInside = true;
            continue;
        }
        const bool isLink =
            d->d_type == DT_LNK || (d->d_type == DT_UNKNOWN && IsLinkAt(dirFd, name));
        if (isLink && notes != nullptr && !IsHiddenName(name))
            notes->linksInside = true;
        if (auto entry = Classify(name, st, what)) {
            entry->isLink = isLink;
            take(std::move(*entry));
        }
    }
    closedir(dir);
    return true;
}

} // namespace

namespace {

void SortEntries(std::vector<FolderEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return FoldedNameLess(a.name, b.name);
    });
}

} // namespace

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, FolderListing what,
                                                   EntryDetails details) {
    std::vector<FolderEntry> entries;
    if (!WalkEntries(folder, what, details,
                     [&](FolderEntry&& entry) { entries.push_back(std::move(entry)); }))
        return std::nullopt;
    SortEntries(entries);
    return entries;
}

std::optional<ListedFolder> ListFolderStamped(const std::string& folder, FolderListing what,
                                              EntryDetails details) {
    ListedFolder listed;
    WalkNotes notes;
    if (!WalkEntries(
            folder, what, details,
            [&](FolderEntry&& entry) { listed.entries.push_back(std::move(entry)); }, &notes))
        return std::nullopt;
    SortEntries(listed.entries);
    listed.stamp = notes.stamp;
    listed.linksInside = notes.linksInside;
    return listed;
}

bool FolderUnchanged(const std::string& folder, const FolderStamp& listed) {
    if (!listed.settled)
        return false;
    struct stat st {};
    if (stat(folder.empty() ? "/" : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const FolderStamp now = StampOf(st, 0);
    return now.device == listed.device && now.inode == listed.inode &&
           now.modifiedNs == listed.modifiedNs && now.changedNs == listed.changedNs;
}

uint64_t FoldersListed() {
    return foldersListed.load(std::memory_order_relaxed);
}

void SetFolderSettleNsForTests(int64_t ns) {
    folderSettleNs.store(ns, std::memory_order_relaxed);
}

std::optional<std::size_t> CountFolderFiles(const std::string& folder) {
    std::size_t count = 0;
    if (!WalkEntries(folder, FolderListing::FilesOnly, EntryDetails::NamesOnly,
                     [&](FolderEntry&&) { ++count; }))
        return std::nullopt;
    return count;
}

std::optional<FolderEntry> LookUpEntry(const std::string& path, FolderListing what) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return Classify(name, st, what);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return stat(path.empty() ? "/" : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool VisitedFolders::FirstVisit(const std::string& folder) {
    struct stat st {};
    if (stat(folder.empty() ? "/" : folder.c_str(), &st) != 0)
        return false;
    return seen_.emplace(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)).second;
}

} // namespace shared
