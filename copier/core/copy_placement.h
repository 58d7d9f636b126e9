// Putting a new file into its numbered destination folder. The destination root holds folders
// named by DestFolderNumber ("%05d"), each filled up to CopyFilesInFolder files before the next
// number is taken; in the nested layout (ImageCopy and UnderMakedFolder) the files go into a
// folder of the same number inside it. Names are the source's own or numeric ones; a reserved
// character cuts the name; an existing name gets "(n)" added; nothing is ever overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "copier/core/copy_counters.h"
#include "copier/core/copy_failures.h"
#include "copier/core/copy_settings.h"
#include "copier/core/crc32.h"
#include "copier/core/file_copy.h"
#include "copier/core/moving_numbers.h"
#include "copier/core/source_scan.h"

namespace copier {

class CopyHost;

// The longest file name the file systems we run on can make (NAME_MAX), in bytes.
inline constexpr std::size_t kLongestFileName = 255;

// The ten bytes a destination name is cut at.
inline constexpr std::string_view kReservedChars = "&@?=|^%$#!";

// The name up to (not including) its first reserved character.
std::string CutAtReservedChar(std::string_view name);

// The path itself when nothing exists under it; otherwise base + "(n)." + extension for the
// first n from 0 under which nothing exists (base and extension split at the last "." of the
// name part; a name without "." keeps the whole path as base and an empty extension).
std::string MakeFreeName(const std::string& path);

// The numeric name: RenameNumber formatted with RenumberDigit as the width ("%0Nd" below 10,
// space-padded "%Nd" from 10 on), then the name's extension with its "." if it has one. When
// number, padding and extension would exceed kLongestFileName, the padding is narrowed so that
// the name fits (the number is never cut). RenameNumber grows by 1.
std::string MakeNumberName(std::string_view sourceName, CopySettings& settings);

// The outcome of placing one file.
struct PlaceResult {
    bool placed = false;     // copied (or, in list mode, counted)
    std::string destination; // the final path (copy mode)
    FileCopyResult copy;     // the copy's outcome when it failed
};

class CopyPlacement {
public:
    // `crc` digests each copy as it is written.
    CopyPlacement(CopySettings& settings, CopyCounters& counters, CopyHost& host, JobKind kind,
                  const ChCRC32& crc);

    JobKind Kind() const { return kind_; }
    // Nested layout in force: image job with ImageCopy and UnderMakedFolder both set.
    bool Nested() const;
    // Numeric names in force: image job with ImageCopy and FlagRenameNumber both set.
    bool Renaming() const;

    // root/N, or root/N/N when nested; the root is read from the host anew each time.
    std::string CurrentFolder() const;

    // FolderFileCount = the plain files (not hidden, not system) in the current folder.
    void CountFolderFiles();
    // The folder and name numbers, moved on only through this placement's rules.
    MovingNumbers& Numbers() { return numbers_; }
    const MovingNumbers& Numbers() const { return numbers_; }

    // Moves DestFolderNumber on until the current folder has room. A folder is counted from
    // disk (CountFolderFiles) the first time this placement enters it; after that its count is
    // the one kept in FolderFileCount, which PlaceFile raises for each file placed, in list mode
    // too. The caller guarantees CopyFilesInFolder >= 1.
    void AdvanceDestFolder();
    // After a file was placed or registered: when it filled the current folder, moves on to the
    // next folder with room (AdvanceDestFolder).
    void MoveOnWhenFull();
    // Makes root/N (telling the host when it was new) and, when nested, root/N/N. Existing
    // folders and failures are passed over. Once the current folder is there, later calls for
    // it make nothing until the folder number or the root changes.
    void MakeDestFolders();
    // The destination path before the cut and the collision test: current folder + the name
    // (numeric or the source's own).
    std::string BuildDestPath(std::string_view sourceName);

    // Reports the source as the file in hand; in copy mode builds the name (cut applied to the
    // name only, never to the destination root) and copies under it or, when it is taken, under
    // the next free name (MakeFreeName), reporting each name tried as the target: from `whole`,
    // the source's bytes read by its checks, when given, else by streaming the source.
    // Only a copy that succeeded, or list mode, adds 1 to FolderFileCount and CopyCount.
    // `naming` is told of each copy as it gets its name (see CopyNamingWatch).
    PlaceResult PlaceFile(const std::string& sourcePath, bool listOnly,
                          const WholeFile* whole = nullptr, CopyNamingWatch* naming = nullptr);
    // Takes back a placed copy that must not stay (its source changed while it was copied):
    // removes the file and takes 1 off FolderFileCount and CopyCount again.
    void WithdrawCopy(const PlaceResult& placed);

private:
    CopySettings& settings_;
    CopyCounters& counters_;
    MovingNumbers numbers_;
    CopyHost& host_;
    JobKind kind_;
    const ChCRC32& crc_;
    std::string countedFolder_; // the folder FolderFileCount counts ("" before the first)
    std::string madeFolder_;    // the current folder as last made or found ("" when unsure)
    CreateModeRule modes_;      // what creating a copy gives its permission bits (umask, ACLs)
};

} // namespace copier
