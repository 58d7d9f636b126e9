// Which files a job looks at: the walk over the source tree, the two name filters and the two
// size rules of the image job.
//
// Folders are listed in the shared listing order (names sorted with A-Z folded); hidden folders
// are walked, hidden and system files are never listed. Extensions match a list entry by prefix
// with A-Z case ignored: the entry "htm" matches htm, HTM, html and htmx, but not ht.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "copier/core/copy_failures.h"
#include "copier/core/copy_settings.h"

namespace copier {

class CopyHost;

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
std::vector<std::string> CollectSourceFolders(const std::string& sourceFolder, CopyHost& host,
                                              CopyFailureList& failures);

// How many of the source folder's own plain files pass the kind's name filter: the files a job
// leaves alone, since it collects only the folders below the source. 0 when it cannot be opened.
int64_t CountSourceOwnFiles(const std::string& sourceFolder, JobKind kind,
                            const CopySettings& settings, CopyHost& host);

// The full paths of the folder's plain files that pass the kind's name filter, in listing order.
// Lets pending messages through per file and stops listing once `abortRequested` is set (after
// the file just listed). A folder that cannot be opened gives no files and, when `error` is
// given, sets it to the errno of the attempt (0 otherwise).
std::vector<std::string> ListFolderFiles(const std::string& folder, JobKind kind,
                                         const CopySettings& settings, CopyHost& host,
                                         const bool& abortRequested, int* error = nullptr);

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
