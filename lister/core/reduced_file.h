// The reduced file at its place in the parent folder: how a reduced image made by this program is
// known for sure, and what a pass does with whatever stands where a reduced image goes.
//
// Reduced files lie in the parent of the listed folder under their sources' names, so they meet
// the user's own files there. Every reduced image made carries a mark, a JPEG comment naming the
// program and the size and last-write time of its source: a marked file is ours, and it is
// current while its source is unchanged and its size is the one the limit gives now. Files made
// before the mark existed count as ours when they are JPEG data no larger than a reduced image of
// the limit can be, so the reduced files of earlier runs keep being reused and replaced as they
// always were; they are current while their source is not newer than they are. An empty file
// holds nothing to lose and is replaced. Anything else (a larger JPEG, another kind of file, a
// symbolic link) is the user's and is left untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shared/atomic_file.h"

namespace lister {

// What the mark records of a source: its size and last-write time.
struct SourceStamp {
    uint64_t size = 0;
    int64_t seconds = 0;     // last-write time, since the Unix epoch
    int64_t nanoseconds = 0; // within the second (0 where the file system keeps none)

    bool operator==(const SourceStamp&) const = default;
};

// The stamp of the file at `path` (following links, as the source is read), or nothing when it
// cannot be looked at.
std::optional<SourceStamp> StampOf(const std::string& path);

// The text of the JPEG comment that marks a reduced image made from a source of this stamp.
std::string ReducedImageComment(const SourceStamp& source);
// The stamp a comment's text records, when it is the mark.
std::optional<SourceStamp> StampInComment(const std::string& text);

// What the head of an existing file shows: whether it is JPEG data, its frame size, its mark.
struct ReducedFileHead {
    bool jpeg = false; // a start-of-image marker and a frame header were found
    int64_t width = 0;
    int64_t height = 0;
    std::optional<SourceStamp> mark;
};

// Reads the head of the file open at `fd` (from its start, at most the first 64 KiB, where the
// mark and the frame header of every reduced image lie).
ReducedFileHead ReadReducedFileHead(int fd);

// True when the file is a reduced image of ours: marked, or JPEG data whose sides are both
// within `limit` (the largest any reduced image of that limit has).
bool CountsAsReducedImage(const ReducedFileHead& head, int32_t limit);

// What a reduced pass does about one image's reduced file.
enum class ReducedFileAction {
    Make,         // nothing there, or a reduced image of ours to be made again
    Reuse,        // a current reduced image of ours: left untouched
    LeaveLink,    // a symbolic link stands there: left, nothing written through it
    LeaveNotOurs, // a file that is not a reduced image of ours stands there: left untouched
};

// The reduced file `targetPath` of a source of stamp `source`, to be `width` x `height` under
// `limit`: made when there is nothing there, remade when it is ours and `alwaysMake` is set, its
// source has changed since it was made, or its size is not `width` x `height`; reused when it
// is ours and current; left otherwise. A folder in the way is "made" (the write then fails and
// is reported as before).
ReducedFileAction DecideReducedFile(const std::string& targetPath,
                                    const std::optional<SourceStamp>& source, int64_t width,
                                    int64_t height, int32_t limit, bool alwaysMake);

// The rule the writer of a reduced file follows at the moment it puts the file in place: never
// through a link, and over an existing file only when it is a reduced image of ours (judged
// again there, so a file or link put there during the job is left).
shared::TargetRule ReducedFileTargetRule(int32_t limit);

} // namespace lister
