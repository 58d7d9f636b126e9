#include "copier/core/source_scan.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "copier/core/copy_host.h"
#include "shared/ascii_case.h"
#include "shared/folder_listing.h"
#include "shared/path_text.h"

namespace copier {

namespace {

// Adds the LinkOut failure when `path` leads out of the bounds; true when it stays inside.
bool StaysInside(const std::string& path, const SourceBounds& bounds, CopyFailureList* failures) {
    std::string leadsTo;
    if (bounds.Inside(path, &leadsTo))
        return true;
    if (failures != nullptr)
        failures->Add({path, FailureStep::LinkOut, "leads to " + leadsTo});
    return false;
}

// Walks the folders inside `folder`, whose listing is `listed`.
void WalkFolder(const std::string& folder, const std::vector<shared::FolderEntry>& listed,
                CopyHost& host, const SourceBounds& bounds, bool skipHidden,
                shared::VisitedFolders& visited, std::vector<std::string>& folders,
                CopyFailureList& failures, WalkedFiles* files) {
    for (const shared::FolderEntry& entry : listed) {
        host.ProcessPendingMessages();
        if (!entry.isFolder)
            continue;
        // A phone's ".thumbnails" or ".trash" holds no photographs of the user's own.
        if (skipHidden && !entry.name.empty() && entry.name.front() == '.')
            continue;
        const std::string path = shared::JoinPath(folder, entry.name);
        // Every folder is looked at, not only links: one of the folders above may have been
        // replaced by a link since it was entered.
        if (!StaysInside(path, bounds, &failures))
            continue;
        // A folder met again through a link is neither walked nor listed a second time. One
        // that cannot even be looked up by its path (longer than the system takes, gone) is
        // reported here, as the job never gets to it.
        if (!visited.FirstVisit(path)) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                failures.Add({path, FailureStep::ReadFolder, std::strerror(errno)});
            continue;
        }
        // Listed once, here: the walk takes its folders and the job (through `files`) its files.
        const auto inside = shared::ListFolderStamped(path, shared::FolderListing::FilesAndFolders,
                                                      shared::EntryDetails::NamesOnly);
        if (inside)
            WalkFolder(path, inside->entries, host, bounds, skipHidden, visited, folders, failures,
                       files);
        folders.push_back(path);
        if (files != nullptr)
            files->Add(inside ? &*inside : nullptr);
        host.FolderGathered(path);
    }
}

bool MatchesAny(std::string_view extension, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries)
        if (ExtensionMatches(extension, entry))
            return true;
    return false;
}

// The usual extensions of PNG, WebP, HEIC and AVIF files.
bool IsMoreImageTypeExtension(std::string_view extension) {
    for (std::string_view usual : {"png", "apng", "webp", "heic", "heif", "hif", "avif"})
        if (extension.size() == usual.size() && shared::StartsWithIgnoreAsciiCase(extension, usual))
            return true;
    return false;
}

} // namespace

SourceBounds::SourceBounds(const std::string& sourceFolder, bool followLinksOut)
    : open_(followLinksOut) {
    if (open_)
        return;
    char* resolved = ::realpath(shared::WithoutTrailingSeparator(sourceFolder).c_str(), nullptr);
    if (resolved == nullptr) {
        open_ = true; // a source that cannot be resolved cannot be walked either
        return;
    }
    root_ = resolved;
    std::free(resolved);
}

bool SourceBounds::Inside(const std::string& path, std::string* leadsTo) const {
    if (open_)
        return true;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return true;
    const std::string real = resolved;
    std::free(resolved);
    const bool inside = root_ == "/" || real == root_ ||
                        (real.size() > root_.size() && real.compare(0, root_.size(), root_) == 0 &&
                         real[root_.size()] == '/');
    if (!inside && leadsTo != nullptr)
        *leadsTo = real;
    return inside;
}

KeptFiles WalkedFiles::Keep(const shared::ListedFolder* listed) {
    KeptFiles kept;
    if (listed == nullptr || !listed->stamp.settled || listed->linksInside)
        return kept;
    kept.stamp = listed->stamp;
    kept.usable = true;
    std::size_t bytes = 0;
    for (const shared::FolderEntry& entry : listed->entries)
        if (!entry.isFolder)
            bytes += entry.name.size() + 1;
    kept.names.reserve(bytes);
    for (const shared::FolderEntry& entry : listed->entries)
        if (!entry.isFolder) {
            kept.names += entry.name;
            kept.names += '\0';
        }
    return kept;
}

void WalkedFiles::Add(const shared::ListedFolder* listed) {
    folders_.push_back(Keep(listed));
}

void WalkedFiles::SetSource(const shared::ListedFolder& listed) {
    source_ = Keep(&listed);
}

void WalkedFiles::Release(std::size_t index) {
    if (index < folders_.size())
        folders_[index] = KeptFiles{};
}

std::vector<std::string> CollectSourceFolders(const std::string& sourceFolder, CopyHost& host,
                                              CopyFailureList& failures, const SourceBounds& bounds,
                                              bool skipHidden, WalkedFiles* files) {
    std::vector<std::string> folders;
    const std::string root = shared::WithoutTrailingSeparator(sourceFolder);
    const auto listed = shared::ListFolderStamped(root, shared::FolderListing::FilesAndFolders,
                                                  shared::EntryDetails::NamesOnly);
    if (!listed) {
        failures.Add({root, FailureStep::ReadFolder, std::strerror(errno)});
        return folders;
    }
    if (files != nullptr)
        files->SetSource(*listed);
    host.SourceWalkStarted();
    shared::VisitedFolders visited;
    visited.FirstVisit(root); // a link back up to the source itself ends there too
    WalkFolder(root, listed->entries, host, bounds, skipHidden, visited, folders, failures, files);
    return folders;
}

int64_t CountSourceOwnFiles(const std::string& sourceFolder, JobKind kind,
                            const CopySettings& settings, CopyHost& host, const KeptFiles* kept) {
    const bool neverAborted = false;
    return static_cast<int64_t>(ListFolderFiles(shared::WithoutTrailingSeparator(sourceFolder),
                                                kind, settings, host, neverAborted, nullptr, {},
                                                nullptr, nullptr, kept)
                                    .size());
}

std::vector<std::string> ListFolderFiles(const std::string& folder, JobKind kind,
                                         const CopySettings& settings, CopyHost& host,
                                         const bool& abortRequested, int* error,
                                         const SourceBounds& bounds, CopyFailureList* linksOut,
                                         std::vector<std::string>* leftOutByName,
                                         const KeptFiles* kept) {
    std::vector<std::string> files;
    if (error)
        *error = 0;
    // The folder itself first: it, or a folder above it, may have been replaced by a link since
    // the walk collected it.
    if (!StaysInside(folder, bounds, linksOut))
        return files;
    // Takes one plain file through the name filter; false once the job is to stop.
    const auto take = [&](std::string_view name, bool isLink) {
        host.ProcessPendingMessages();
        const bool listed = kind == JobKind::ImageJob ? !IsExcludedName(name, settings)
                                                      : IsSearchedName(name, settings);
        if (!listed) {
            if (leftOutByName)
                leftOutByName->push_back(shared::JoinPath(folder, name));
            return true;
        }
        std::string path = shared::JoinPath(folder, name);
        if (isLink && !StaysInside(path, bounds, linksOut))
            return true;
        files.push_back(std::move(path));
        return !abortRequested;
    };
    // The walk's listing holds while the folder is as it found it (and it kept no links).
    if (kept != nullptr && kept->usable && shared::FolderUnchanged(folder, kept->stamp)) {
        const std::string_view names = kept->names;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = names.find('\0', at);
            if (!take(names.substr(at, end - at), false))
                break;
            at = end + 1;
        }
        return files;
    }
    // Names are all the job needs of a listing: the size is read with the file.
    const auto entries = shared::ListFolder(folder, shared::FolderListing::FilesOnly,
                                            shared::EntryDetails::NamesOnly);
    if (error)
        *error = entries ? 0 : errno;
    if (!entries)
        return files;
    for (const shared::FolderEntry& entry : *entries)
        if (!take(entry.name, entry.isLink))
            break;
    return files;
}

bool NameExtension(std::string_view name, std::string_view& extension) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    extension = name.substr(dot + 1);
    return true;
}

bool ExtensionMatches(std::string_view extension, std::string_view entry) {
    return shared::StartsWithIgnoreAsciiCase(extension, entry);
}

namespace {

// True for an entry of the built-in excluded list (A-Z case ignored).
bool IsBuiltInNoCollectionExtension(std::string_view entry) {
    for (const std::string& builtIn : BuiltInNoCollectionExtensions())
        if (builtIn.size() == entry.size() && ExtensionMatches(entry, builtIn))
            return true;
    return false;
}

} // namespace

bool IsExcludedName(std::string_view name, const CopySettings& settings) {
    std::string_view extension;
    if (!NameExtension(name, extension))
        return settings.NoExtensionNoCopy;
    if (settings.MoreImageTypes && IsMoreImageTypeExtension(extension)) {
        // An entry matches every extension that begins with it, so the built-in "avi" (a video
        // format) would also keep every .avif photograph out of a job that was asked to take
        // them. For the extensions of the kinds MoreImageTypes adds, a built-in entry excludes
        // only the extension it spells whole; the user's own entries ("hei", "av") keep the
        // prefix rule they were written for.
        for (const std::string& entry : settings.NoCollectionExtensions) {
            const bool wholeOnly = IsBuiltInNoCollectionExtension(entry);
            if ((!wholeOnly || entry.size() == extension.size()) &&
                ExtensionMatches(extension, entry))
                return true;
        }
        return false;
    }
    return MatchesAny(extension, settings.NoCollectionExtensions);
}

bool IsSearchedName(std::string_view name, const CopySettings& settings) {
    std::string_view extension;
    if (!NameExtension(name, extension))
        return false;
    return MatchesAny(extension, settings.SearchExtensions);
}

bool MeetsSizeRule(int32_t width, int32_t height, const CopySettings& settings) {
    const int32_t limit = settings.CopyImageSize;
    if (settings.SmallImageCopy)
        return width < limit || height < limit;
    return width >= limit && height >= limit;
}

bool WithinErrorSize(int32_t width, int32_t height, const CopySettings& settings) {
    return width >= 0 && height >= 0 && width < settings.ErrorSizeX && height < settings.ErrorSizeY;
}

} // namespace copier
