// What a job learnt about each source file, kept for the next job on the same list so that a
// re-run over files that have not changed reads none of them (SourceHints=1).
//
// For every file it looks at, the job notes the file's facts as they were just before it was
// read (device, inode, size, modification and change time to the nanosecond) and what its checks
// found (the probe's answer, the pixel size, the CRC-32 and size). The next job takes a file whose
// facts all match by what was noted, without opening it; any difference reads it as usual. The
// change time is set by the kernel on every write, rename or time change and cannot be set back
// by a program (`touch -r` sets the modification time, and moves the change time on), and the
// inode tells a file put in another's place, so a file whose facts match holds the bytes that were
// read. A file changed in the moment it was looked at (its change time not yet older than
// kSettle when its facts were taken) is not noted: a write in the same clock tick may leave its
// times as they were.
//
// The hints never decide what is in the copy list: a hinted key is looked up like a digested one,
// and a copy made from a hinted file is streamed from the disk and its key checked against the
// hint's. Deleting the hint file costs a re-run its speed and nothing else. A hint file that does
// not read whole (damaged, cut short, of another version) is ignored and written anew.
//
// The file lies beside the job's first copy list (LIST.hints) or, for a job without one, beside
// the settings file (FILE.hints), like the job's journal. It is written through the atomic writer
// at the end of a job, and only when what it would hold differs from what was read: a re-run
// over unchanged files writes nothing. A job killed before leaves the previous one, which is
// still true.
//
// The file is text: a header line, then the hints by folder, folders and names in byte order,
// each folder once ("D", a tab and the folder with its closing "/") followed by a line per file
// (its fields, a tab and its name), and a trailer with the count and a CRC-32 of the rest. Names
// and folders are escaped as in the copier's other line files (line_file_text.h). Hints are kept in memory as they lie in the
// file (one block of text, names pointing into it), so that a large file loads without an
// allocation per file.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "copier/core/copy_list.h"

namespace copier {

// A source file's facts, taken with stat (links followed, as the job reads through them).
struct FileFacts {
    bool known = false; // false: stat failed or the path is not a regular file
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0; // since the epoch
    int64_t changedNs = 0;
    int64_t takenNs = 0; // when the facts were taken (not compared)

    bool SameFile(const FileFacts& other) const {
        return known && other.known && device == other.device && inode == other.inode &&
               size == other.size && modifiedNs == other.modifiedNs &&
               changedNs == other.changedNs;
    }
};

FileFacts FactsOf(const std::string& path);
// The same taken relative to an open folder (`folder` a descriptor of it, `name` a name in it).
FileFacts FactsAt(int folder, const char* name);
// The facts a status gives, for a regular file's status taken at `takenNs`.
FileFacts FactsOfStatus(const struct stat& st, int64_t takenNs);

// What a job's checks found for one file.
struct SourceHint {
    FileFacts facts;
    // The probe's answer: -1 not probed (the other-files job), else the image kind it found
    // (0 for no image), under the kinds of `moreTypes`.
    int32_t probe = -1;
    bool moreTypes = false;
    int32_t width = 0;
    int32_t height = 0;
    bool digested = false; // crc and size hold the file's key
    uint32_t crc = 0;
    uint32_t size = 0;

    // The same facts (when they were taken aside) and the same findings.
    bool SameAs(const SourceHint& other) const {
        return facts.known == other.facts.known && facts.SameFile(other.facts) &&
               probe == other.probe && moreTypes == other.moreTypes && width == other.width &&
               height == other.height && digested == other.digested && crc == other.crc &&
               size == other.size;
    }
};

class SourceHints {
public:
    // How long a file's change time must lie behind the moment its facts were taken for them
    // to be noted. The file systems the job reads keep times to a clock tick of a few
    // milliseconds at most; two seconds also covers those that keep them to the second.
    static constexpr int64_t kSettleNs = 2'000'000'000;

    enum class LoadStatus { Missing, Loaded, Damaged, OtherVersion };

    // The hint file kept for a copy list or settings file `owner`.
    static std::string PathFor(const std::string& owner) { return owner + ".hints"; }

    // Reads a hint file; Damaged leaves no hint (the file is to be ignored and written anew).
    // A hint file of another version (an earlier program's, or a later one's) leaves no hint
    // either and is written anew, but is not damaged: nothing is lost but one run's speed, so
    // the user need not be told.
    LoadStatus Load(const std::string& path);
    // The hint noted for `path` when its facts are `facts`, else null. Reads only what Load
    // read, so a helper thread may call it while the job notes the files of this run.
    const SourceHint* Find(const std::string& path, const FileFacts& facts) const;
    // Notes what this run found (facts not settled, or unknown, are not noted).
    void Note(const std::string& path, const SourceHint& hint);
    // Writes the hints of this run and those read for files outside `sourceFolder` (another
    // source used with the same list) through the atomic writer, unless the file read holds
    // exactly those already: then nothing is written. False when it could not be written.
    bool Save(const std::string& path, const std::string& sourceFolder);
    // Whether the last Save found the file as it should be and wrote nothing.
    bool LastSaveWroteNothing() const { return lastSaveSkipped_; }

    std::size_t LoadedCount() const { return loaded_.size(); }
    std::size_t NotedCount() const { return notedCount_; }

    // One file's hint as it is written: the full path and what was noted.
    struct Entry {
        std::string path;
        SourceHint hint;
    };
    // The text of a hint file holding `hints` (the format Load reads); of two hints for one
    // path the later is kept.
    static std::string Format(const std::vector<Entry>& hints);

    // Tests only: the settle time in force (kSettleNs otherwise).
    static void SetSettleNsForTests(int64_t ns);

private:
    // A hint as read: its name points into text_ (or into unescaped_).
    struct Loaded {
        std::string_view name;
        SourceHint hint;
    };
    // A folder as read: its path with the closing "/" and its hints, loaded_[first, end).
    struct LoadedFolder {
        std::string_view path;
        std::size_t first = 0;
        std::size_t end = 0;
    };
    // Where the hint read for `path` lies in loaded_, or -1.
    std::ptrdiff_t IndexOf(std::string_view path) const;
    bool ParseBody(std::string_view lines);

    std::unique_ptr<char[]> text_;      // the file as read
    std::deque<std::string> unescaped_; // names and folders that held escapes
    std::vector<Loaded> loaded_;        // by folder, then name, in byte order
    std::vector<LoadedFolder> folders_; // in byte order
    bool loadedWhole_ = false;          // the file read whole, of this version
    // What this run noted about each hint read: 0 nothing, 1 the same again, 2 something else.
    std::vector<uint8_t> met_;
    std::vector<Entry> noted_; // hints of this run that are not those read
    std::size_t notedCount_ = 0;
    bool lastSaveSkipped_ = false;
};

} // namespace copier
