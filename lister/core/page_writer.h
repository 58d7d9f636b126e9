// Builds one list page: the fixed head, the folder line and Prev/Next links above a table of
// image cells, the links again below it, and the fixed tail. Lines are inserted at remembered
// nodes of the line list while the job hands over one image after another.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lister/core/fit_size.h"
#include "lister/core/image_entry.h"
#include "lister/core/line_list.h"
#include "lister/core/list_settings.h"

namespace lister {

class ListHost;

// The run state the page writer reads and advances (owned by the job).
struct PageRunState {
    int32_t ImageNumber = 1;       // number of the next cell on the page
    std::string CurrentFolderName; // last component of the listed folder (reduced passes)
    std::string ParentFolder;      // the listed folder without its last component
};

// A reduced-image request: kind, source path, width and height (as the picture shows, turned by
// its Exif orientation), target path.
using ReducedImageRequest =
    std::function<void(image::ImageKind kind, const std::string& sourcePath, int64_t width,
                       int64_t height, const std::string& targetPath)>;

// The arguments of one reduced-image request.
struct ReducedImageOrder {
    image::ImageKind kind = image::ImageKind::NotAnImage;
    std::string sourcePath;
    int64_t width = 0;
    int64_t height = 0;
    std::string targetPath;
    std::optional<SourceStamp> source; // what the reduced file's mark records
};

// What the cell of an image does about its reduced file, and the request it makes when the file
// is to be made.
struct ReducedImagePlan {
    ReducedFileAction action = ReducedFileAction::Make;
    ReducedImageOrder order;
};

class ListPageWriter {
public:
    ListPageWriter(const ListSettings& settings, PageRunState& state, ListHost& host,
                   ReducedImageRequest request)
        : settings_(settings), state_(state), host_(host), request_(std::move(request)) {}

    // Clears the list and appends the page frame; remembers the table and tail lines.
    void StartPage(TLineListStr& lines);
    // The folder line ("Folder Name: ...") and, with NextPrevIndex, the Prev/Next link lines.
    void AddFolderLines(TLineListStr& lines, const std::string& folderPath, bool reduced);
    // One table cell for the image, opening a row when needed; reports the image to the host, and
    // on a reduced pass requests the reduced image when it is to be made, before the cell is
    // written. `folder` is the listed folder the image lies in. False when the cell was left out:
    // the cell check (see SetCellCheck) said no after the request.
    bool AddImageCell(TLineListStr& lines, const ImageEntry& entry, const std::string& folder,
                      bool reduced, int32_t columns, int32_t limit);
    // Asked after each reduced-image request: false leaves the cell out (the job was aborted
    // before the reduced image was made, and a page never shows a reduced image that is not
    // there). Without a check every cell is written.
    void SetCellCheck(std::function<bool()> check) { cellCheck_ = std::move(check); }
    // What the cell of `entry` does about its reduced file on a reduced pass (as
    // entry.ReducedFile says, when set; otherwise by DecideReducedFile, which looks at the
    // reduced file's place): the request is made for ReducedFileAction::Make.
    ReducedImagePlan PlanReducedImage(const ImageEntry& entry, const std::string& folder,
                                      int32_t limit) const;

private:
    const ListSettings& settings_;
    PageRunState& state_;
    ListHost& host_;
    ReducedImageRequest request_;
    std::function<bool()> cellCheck_;
    TLineListStr::Node* TableStartLine = nullptr;
    TLineListStr::Node* TableEndLine = nullptr;
    TLineListStr::Node* TailLine = nullptr;
    TLineListStr::Node* RowEndLine = nullptr;
    int32_t ColumnCount = 0;
};

} // namespace lister
