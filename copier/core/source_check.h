// The check before copying: what a copy job on the source would do with each file, found by the
// job's own walk, name filters, checks and decision (source_scan.h, file_check.h), without doing
// any of it. Nothing is written: no copy, no folder, no list, no journal, no lock file, no INI
// key, no hint file (an existing hint file is read, so a check after a job is as quick as a
// re-run).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "copier/core/copy_failures.h"
#include "copier/core/copy_list.h"

namespace copier {

enum class CheckedVerdict {
    New,     // the copy job would place it
    Known,   // the copy job would skip it as copied before
    LeftOut, // the copy job would not take it (see the reason)
};

enum class CheckedReason {
    None,              // New
    InCopyList,        // Known: its key is in the copy list (or a killed job's journal)
    SameAsEarlierFile, // Known: an earlier file of this source has the same key
    ExcludedExtension, // image job: an entry of NoCollectionExtension matches its extension
    NoExtension,       // image job: no extension, and NoExtensionNoCopy is set
    NotOnSearchList,   // other-files job: its extension is on no SearchExtension entry
    NotImage,          // image job: no image of the kinds the settings take
    SizeRule,          // image job: fails the size rule (CopyImageSize, SmallImageCopy)
    ErrorSize,         // image job: of error size (ErrorSizeX, ErrorSizeY)
    ReadError,         // could not be read: the copy job would report it and try it next time
};

struct CheckedFile {
    std::string path;
    CheckedVerdict verdict = CheckedVerdict::LeftOut;
    CheckedReason reason = CheckedReason::None;
    bool hasKey = false;  // key holds the CRC-32 and size (New and Known)
    CopyListEntry key;    // with the pixel size of the image job
    bool hasPixels = false; // width and height were probed (image job, an image)
    int32_t width = 0;
    int32_t height = 0;
    int error = 0; // errno for ReadError
};

// The counters of a check, in the order they are printed.
struct SourceCheckCounts {
    int32_t ScanCount = 0;      // files the name filter took (the copy job's ScanCount)
    int32_t NewCount = 0;       // files the job would place (its CopyCount)
    int32_t KnownCount = 0;     // files it would skip as copied (its SkipCount)
    int32_t NotCopiedCount = 0; // no image
    int32_t OutOfSizeCount = 0;
    int32_t ErrorSizeCount = 0;
    int32_t ExcludedCount = 0; // files the name filter left out
    int32_t ReadErrorCount = 0;
};

enum class CheckOutcome {
    Completed,
    Aborted,        // stopped by RequestAbort
    OutOfMemory,    // the folders or files could not be listed for want of memory
    AlreadyRunning, // a job is running: nothing was looked at
};

struct SourceCheckResult {
    CheckOutcome outcome = CheckOutcome::Completed;
    SourceCheckCounts counts;
    // Files not read and folders not listed (ReadFolder, Digest), links out not followed.
    CopyFailureList failures;
    int64_t sourceOwnFiles = 0; // files in the source folder itself, which no job looks at
};

// Called for each file in the order the copy job would meet it.
using CheckedFileReport = std::function<void(const CheckedFile&)>;

// The short name of a reason, as the command line's tab-separated output gives it.
const char* CheckedReasonName(CheckedReason reason);
const char* CheckedVerdictName(CheckedVerdict verdict);

} // namespace copier
