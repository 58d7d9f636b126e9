#include "shared/folder_listing.h"

#include "shared/ascii_case.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shared {

namespace {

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

// Calls `take` with each entry of the folder that the listing rules keep. False when the
// folder cannot be opened (errno tells why).
template <class Take>
bool WalkEntries(const std::string& folder, FolderListing what, EntryDetails details, Take take) {
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr)
        return false;
    const int dirFd = dirfd(dir);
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
        else if (fstatat(dirFd, name, &st, 0) != 0)
            continue; // a dangling link or an entry gone meanwhile
        if (auto entry = Classify(name, st, what)) {
            entry->isLink =
                d->d_type == DT_LNK || (d->d_type == DT_UNKNOWN && IsLinkAt(dirFd, name));
            take(std::move(*entry));
        }
    }
    closedir(dir);
    return true;
}

} // namespace

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, FolderListing what,
                                                   EntryDetails details) {
    std::vector<FolderEntry> entries;
    if (!WalkEntries(folder, what, details,
                     [&](FolderEntry&& entry) { entries.push_back(std::move(entry)); }))
        return std::nullopt;
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return FoldedNameLess(a.name, b.name);
    });
    return entries;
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
