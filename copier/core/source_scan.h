// Which files a job looks at: the walk over the source tree, the two name filters and the two
// size rules of the image job.
//
// Folders are listed in the shared listing order (names sorted with A-Z folded); hidden folders
// are walked unless SkipHiddenFolders is set, hidden and system files are never listed. Extensions
// match a list entry by prefix with A-Z case ignored: the entry "htm" matches htm, HTM, html and
// htmx, but not ht.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "copier/core/copy_failures.h"
#include "copier/core/copy_settings.h"
#include "shared/folder_listing.h"

namespace copier {

class CopyHost;

// Where a job's links may lead. A link (to a folder or a file, at any depth) is followed only
// while what it leads to lies inside the source folder, so that a link planted in a downloaded
// folder (extra -> ../../private_photos) cannot bring the user's other files into the archive;
// one that leads out is not followed and is named as a LinkOut failure. FollowLinksOut lifts the
// rule. The test looks at where a path leads when it is listed, so a link planted while a job
// runs is met by the same rule when its folder's turn comes.
class SourceBounds {
public:
    // Everything is inside: the bounds of a job that follows links anywhere.
    SourceBounds() = default;
    SourceBounds(const std::string& sourceFolder, bool followLinksOut);

    // True when `path`, its links followed, lies in the source folder (or the bounds are open).
    // A path that cannot be resolved (gone) counts as inside: reading it fails where it is read.
    // `leadsTo` is set to where it leads when it is outside.
    bool Inside(const std::string& path, std::string* leadsTo = nullptr) const;

private:
    bool open_ = true;
    std::string root_; // the source folder with its links resolved
};

// The plain files of one folder as the walk listed it.
struct KeptFiles {
    shared::FolderStamp stamp;
    // False when nothing was kept: the folder could not be listed, its stamp was not settled,
    // or it holds links (whose targets may change while it stays as it is).
    bool usable = false;
    std::string names; // in listing order, each followed by a NUL
};

// The plain files of the folders a walk listed, kept so that each folder is listed once: when a
// folder's turn comes, its files are taken from here while it is as the walk found it
// (shared::FolderUnchanged), and it is listed again otherwise. One block of names per folder,
// so 150,000 files cost a few megabytes; the job lets each go once its folder is done.
class WalkedFiles {
public:
    // The files kept for folder `index` of the walk's folders, or of the source folder itself.
    const KeptFiles* Folder(std::size_t index) const {
        return index < folders_.size() ? &folders_[index] : nullptr;
    }
    const KeptFiles* Source() const { return &source_; }
    // Lets the names kept for folder `index` go.
    void Release(std::size_t index);

    // The walk's side: keeps the plain files of a listing (its folders left out), in the order
    // of the walk's folders; `listed` is null for a folder that could not be listed.
    void Add(const shared::ListedFolder* listed);
    void SetSource(const shared::ListedFolder& listed);

private:
    static KeptFiles Keep(const shared::ListedFolder* listed);
    std::vector<KeptFiles> folders_;
    KeptFiles source_;
};

enum class JobKind {
    ImageJob,      // images (JPEG, GIF by content) meeting the size rules
    OtherFilesJob, // files whose extension is on the search list
};

// Every folder below `sourceFolder` at any depth, each after all folders inside it (children
// before their parent, siblings in listing order); the source folder itself is not included. A
// folder reached twice (a link loop, two links to one place) is walked only the first time.
// Lets pending messages through per entry and reports each folder added; reports the start of
// the walk once the source folder could be opened. A source folder that cannot be opened, and a
// folder below it that cannot be looked up (its path too long, gone), is added to `failures`
// (ReadFolder); a folder that is found but cannot be opened is still collected (without what
// lies inside it), and listing its files then fails where the job reports it.
// Links are followed within `bounds` only; each that leads out is added to `failures` (LinkOut).
// With `skipHidden` (SkipHiddenFolders), a folder whose name starts with "." is neither collected
// nor walked, at any depth; the source folder itself is walked whatever its name.
// Each folder is listed once; `files`, when given, keeps the plain files of the source folder
// and of each folder collected (in the order of the folders returned) for ListFolderFiles.
std::vector<std::string> CollectSourceFolders(const std::string& sourceFolder, CopyHost& host,
                                              CopyFailureList& failures,
                                              const SourceBounds& bounds = {},
                                              bool skipHidden = false,
                                              WalkedFiles* files = nullptr);

// How many of the source folder's own plain files pass the kind's name filter: the files a job
// leaves alone, since it collects only the folders below the source. 0 when it cannot be opened.
// `kept`: the source folder's files as the walk listed them (see ListFolderFiles).
int64_t CountSourceOwnFiles(const std::string& sourceFolder, JobKind kind,
                            const CopySettings& settings, CopyHost& host,
                            const KeptFiles* kept = nullptr);

// The full paths of the folder's plain files that pass the kind's name filter, in listing order.
// Lets pending messages through per file and stops listing once `abortRequested` is set (after
// the file just listed). A folder that cannot be opened gives no files and, when `error` is
// given, sets it to the errno of the attempt (0 otherwise). With `bounds`, a folder that now
// leads out of the source folder gives no files, and a listed file that is a link leading out
// is left out; each is added to `linksOut` (LinkOut) when that is given. `leftOutByName`, when
// given, receives the paths of the plain files the name filter left out, in listing order.
// With `kept` (the files the walk kept for this folder), the folder is not listed again while
// it is as the walk found it: the files are the same, in the same order.
std::vector<std::string> ListFolderFiles(const std::string& folder, JobKind kind,
                                         const CopySettings& settings, CopyHost& host,
                                         const bool& abortRequested, int* error = nullptr,
                                         const SourceBounds& bounds = {},
                                         CopyFailureList* linksOut = nullptr,
                                         std::vector<std::string>* leftOutByName = nullptr,
                                         const KeptFiles* kept = nullptr);

// The text after the last "." of the name; false when the name has no ".".
bool NameExtension(std::string_view name, std::string_view& extension);

// True when the extension begins with the entry (A-Z case ignored).
bool ExtensionMatches(std::string_view extension, std::string_view entry);

// Image job: true when the name must not be listed (no extension: NoExtensionNoCopy; else some
// entry of NoCollectionExtensions matches). With MoreImageTypes, the usual extensions of PNG,
// WebP, HEIC and AVIF files (png, apng, webp, heic, heif, hif, avif) are excluded by an entry of
// the built-in list only when it spells them whole: the built-in "avi" no longer keeps out .avif
// photographs. The user's own entries keep the prefix rule.
bool IsExcludedName(std::string_view name, const CopySettings& settings);

// Other-files job: true when the name has an extension that some SearchExtensions entry matches.
bool IsSearchedName(std::string_view name, const CopySettings& settings);

// Both sides at least CopyImageSize (or, with SmallImageCopy, either side below it).
bool MeetsSizeRule(int32_t width, int32_t height, const CopySettings& settings);

// Not negative and below ErrorSizeX by ErrorSizeY.
bool WithinErrorSize(int32_t width, int32_t height, const CopySettings& settings);

} // namespace copier
