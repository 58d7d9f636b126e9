// The modern list page (PageStyle 1): an HTML5 page in UTF-8 with a responsive grid of the
// folder's pictures, their caption lines as the settings ask, and the Prev/Next links of the
// numbered folders. It is built beside the classic page: the job hands it each image as it
// hands the classic writer the cell, and saves it in the classic page's place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lister/core/image_entry.h"
#include "lister/core/list_settings.h"
#include "lister/core/modern_pictures.h"

namespace lister {

class ListHost;

// One folder of a continuous run as the run's folder index shows it; URLs relative to the folder
// the index lies in (the parent of the pages' folders).
struct FolderCard {
    std::string name;     // the folder's name
    std::string pageUrl;  // its page
    std::string coverUrl; // its first picture ("" for a folder without pictures)
    int64_t coverWidth = 0;
    int64_t coverHeight = 0;
    int64_t pictures = 0;
};

// The name of a continuous run's folder index, beside the pages' folders. Chosen apart from the
// list name so it never takes the place of a page or of a file of the user's.
inline constexpr char kFolderIndexName[] = "ondrel-folders.html";

// Writes the folder index of a continuous run in `indexFolder`, with its style sheet and script
// beside it. A file of its name that Ondrel did not make is left (and named to the host). False
// when the index could not be written.
bool SaveFolderIndex(const std::string& indexFolder, const std::vector<FolderCard>& cards,
                     int32_t box, int32_t columns, ListHost& host);

// Which page of a folder this is, as the job's passes make them.
struct ModernPagePass {
    std::string folder;   // the listed folder
    bool reduced = false; // the page of reduced images, written in the folder's parent
    int32_t limit = 0;    // the longest side of a picture's box
    int32_t columns = 0;  // the most columns on a wide screen
};

class ModernPage {
public:
    ModernPage(const ListSettings& settings, ModernPagePass pass);

    // One cell; numbered from 1 in the order they are added.
    void AddImage(const ImageEntry& entry);

    // The page's own reduced pictures (1x and 2x the box), made before the page is saved. A
    // cell whose picture could not be made shows its source instead.
    struct PictureMaking {
        int workers = 1;
        std::function<bool()> aborted;
    };
    void MakePictures(ListHost& host, const PictureMaking& making);

    // The whole page.
    std::string Text() const;

    // This page's card for the folder index of a continuous run (after MakePictures).
    FolderCard Card(const std::string& listName) const;

    // Writes the style sheet and the script into `pageFolder` (telling the host of a file of
    // their name that Ondrel did not make: the page then carries that part itself). The page is
    // saved by the job, under the rules of every list page.
    void PlaceFilesBeside(const std::string& pageFolder, ListHost& host);

private:
    struct CellPlan {
        ImageEntry entry;
        int64_t boxWidth = 1;
        int64_t boxHeight = 1;
        int64_t picture1x = -1; // index in pictures_, or -1: the source itself
        int64_t picture2x = -1;
    };
    std::string PrevNextLine(const char* label) const;
    std::string Cell(const CellPlan& plan, int64_t number) const;
    // The picture of `entry` at `limit`, added to pictures_; its index.
    int64_t PlanPicture(const ImageEntry& entry, int64_t width, int64_t height,
                        const std::string& sizeFolder);

    const ListSettings& settings_;
    ModernPagePass pass_;
    std::vector<CellPlan> cells_;
    std::vector<ModernPicture> pictures_;
    std::string picturesFolder_;                 // where this folder's pictures go ("" none)
    std::string picturesUrl_;                    // the same, relative to the page, ending in "/"
    static constexpr int64_t kSourceItself = -2; // the 2x picture is the source as it is
    bool inlineStyle_ = false;
    bool inlineScript_ = false;
};

} // namespace lister
