// What the list job reports while it runs and what it asks of the program around it. The window
// program shows the reports at once (the job runs on the window thread), the command line writes
// them to the terminal, the tests record them.
#pragma once

#include <cstdint>
#include <string>

#include "image/codec/rgb_image.h"

namespace lister {

// The image whose cell the job is writing.
struct ListedImage {
    std::string name; // the file name as the folder holds it
    int64_t width = 0;
    int64_t height = 0;
    int64_t fileSize = 0; // in bytes

    bool operator==(const ListedImage&) const = default;
};

enum class ListNoticeKind {
    // A continuous run was refused: the start folder's path names no parent folder to walk in.
    TooFewLevels,
    // A continuous run with reduced images was refused: the nested layout needs the start folder
    // at least two levels deep (a parent for the reduced pages and a grandparent to walk in).
    TooFewLevelsWithReducedImages,
    // A continuous run ended at its first numbered folder that is not there.
    ContinuousRunEnded,
    // A reduced image was not made or not put in place, as `reason` says; the cell is written
    // all the same and the run goes on. With reason WriteFailed it was drawn but could not be
    // saved. The job counts these for the end of the run (ListJob::LastRunFailures).
    ReducedImageNotSaved,
    // A list page was not written, as `reason` says (WriteFailed: the folder refuses new files,
    // a folder stands where the page goes, the path is too long); the run goes on. The job also
    // counts these for the end of the run, where the window tells the user once.
    PageNotSaved,
    // A run with reduced images was refused: the listed folder is its own parent (the root
    // folder), so each reduced file would be written over its own source image.
    ReducedImagesOverSources,
    // A run with reduced images was refused before anything was written: no reduced image can
    // have MaxPixel (`number`) as its longest side.
    MaxPixelUnusable,
    // A continuous run came to a numbered folder it has listed or written in before, or to the
    // folder it walks in (through a link: 00003 -> 00001, 00004 -> .); it ends there, without
    // entering it.
    ContinuousRunMetListedFolder,
    // The modern page found a file of its style sheet's or script's name that Ondrel did not
    // make: the file is left as it is and the page carries that part itself; the run goes on.
    PageFileNotOurs,
};

// Why a page or a reduced image was not written. Whatever stood at its place stays as it was.
enum class NotWrittenReason {
    WriteFailed,      // the file could not be written
    Link,             // a symbolic link stands at its name: left, nothing written through it
    NotOurs,          // a file that is not a page (for a page) or not a reduced image of this
                      // program (for a reduced image) stands there
    NameRefused,      // the page name is empty, "." or "..", or holds a folder separator
    NamesListedImage, // the page name names an image the pass lists
    SourceUnusable,   // the source could not be read or decoded: no reduced image
    SizeUnusable,     // the reduced image would be larger than can be made
};

// Something the user is to be told, with the path it concerns: the start folder for the
// refusals (the listed folder for ReducedImagesOverSources), the missing folder for the end of
// a continuous run, the folder not entered for ContinuousRunMetListedFolder, the reduced file
// or the page that was not written.
struct ListNotice {
    ListNoticeKind kind = ListNoticeKind::TooFewLevels;
    std::string path;
    // For PageNotSaved and ReducedImageNotSaved.
    NotWrittenReason reason = NotWrittenReason::WriteFailed;
    // For MaxPixelUnusable: the setting's value.
    int64_t number = 0;

    bool operator==(const ListNotice&) const = default;
};

class ListHost {
public:
    virtual ~ListHost() = default;

    // A run has begun; until RunFinished an abort request ends it at the job's next test point.
    virtual void RunStarted() = 0;
    virtual void RunFinished() = 0;
    // The job is writing the cell of this image.
    virtual void ImageListed(const ListedImage& image) = 0;
    // A reduced image has just been drawn (also when saving it then failed).
    virtual void PreviewChanged(const image::RgbImage& image) = 0;
    // How far the folder pass is: position out of maximum within the folder's entries.
    virtual void Progress(int64_t position, int64_t maximum) = 0;
    // Lets the program handle what is pending, such as an abort request. The job calls it once
    // per folder entry.
    virtual void ProcessPendingMessages() = 0;

    // The folder the job is to list, without trailing separator.
    virtual std::string CurrentFolder() = 0;
    // The folder a continuous run takes up next; it becomes the current folder.
    virtual void SetCurrentFolder(const std::string& folder) = 0;

    // Tells the user what happened; the job carries on (or ends, as its result says) only after
    // this returns.
    virtual void Noticed(const ListNotice& notice) = 0;
};

} // namespace lister
