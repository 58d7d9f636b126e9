// The modern page's own reduced pictures: each picture at 1x and 2x its box, so it is sharp on
// any screen, made by the reduced-image pool under the same rules as the classic reduced images.
//
// They live apart from everything the user has: in a folder of Ondrel's own beside the listed
// folder, <parent>/ondrel-page-images/<folder name>/<size>/<image name>.jpg, where <size> is the
// longest-side limit (with "z" added when small pictures were enlarged to it). The ".jpg" added
// to every name keeps names apart (it is added to all) and tells a server what the file holds,
// also for a HEIC source. Not in the listed
// folder (which the copier counts), and not under a name the classic reduced images use (those
// lie in <parent> itself). The folder carries a marker file; a folder of that name without it is
// not Ondrel's and is left alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lister/core/image_entry.h"

namespace lister {

class ListHost;

inline constexpr char kModernPicturesFolder[] = "ondrel-page-images";
inline constexpr char kModernPicturesMarker[] = ".made-by-ondrel";

// One reduced picture the page asks for.
struct ModernPicture {
    std::string sourcePath;
    std::string targetPath;
    std::string url; // relative to the page
    int64_t width = 0;
    int64_t height = 0;
    ImageEntry entry;
    bool ready = false; // there, made or kept, after MakeModernPictures
};

// Where the pictures of `listedFolder` go: "" when they cannot go anywhere of Ondrel's (the
// folder is its own parent, or a file or folder named kModernPicturesFolder in the parent is not
// Ondrel's: then `notOurs` names it). Makes the shared folder and its marker when missing.
std::string PrepareModernPicturesFolder(const std::string& listedFolder, std::string& notOurs);

// The folder name of one size.
std::string ModernSizeFolder(int32_t limit, bool zoomed);

// Makes each picture that is missing, older than its source, or every one with `always`, with
// `workers` threads, in order; marks each that is there afterwards as ready. Lets the host handle
// its messages between pictures and stops when `aborted` says so. A picture that could not be
// saved is told to the host as a reduced image not saved.
void MakeModernPictures(std::vector<ModernPicture>& pictures, bool always, int workers,
                        ListHost& host, const std::function<bool()>& aborted);

} // namespace lister
