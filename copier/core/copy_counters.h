// The copy job's counters and their names. Every counter but CopyListCount starts from 0
// with each job; CopyListCount counts the entries added to the copy list since program start.
#pragma once

#include <array>
#include <cstdint>

namespace copier {

struct CopyCounters {
    int32_t CopyListCount = 0;   // entries in the copy list
    int32_t ScanCount = 0;       // files listed in the source folders taken up
    int32_t CopyCount = 0;       // new files placed (copy mode) or registered (list mode)
    int32_t NotCopiedCount = 0;  // image job: neither JPEG nor GIF
    int32_t OutOfSizeCount = 0;  // image job: fails the size rule
    int32_t ErrorSizeCount = 0;  // image job: fails the error-size rule
    int32_t SkipCount = 0;       // already in the copy list
    int32_t FolderFileCount = 0; // files in the current destination folder (not shown)
    int32_t VerifiedCount = 0;   // copies read back from the disk and found whole (VerifyCopies)
    // With LookAlikes on: new pictures that resemble archived ones (shown only then).
    int32_t LookAlikeCount = 0;

    // The start of a job: everything but CopyListCount back to 0.
    void ResetForJob();
};

// The seven counters reported to the user, in the order they are shown and printed.
enum class CounterId {
    CopyListCount,
    ScanCount,
    CopyCount,
    NotCopiedCount,
    OutOfSizeCount,
    ErrorSizeCount,
    SkipCount
};

struct CounterInfo {
    CounterId id;
    const char* name; // the field's name, as the command line prints it
    int32_t CopyCounters::*field;
};

// Every reported counter, in that order.
const std::array<CounterInfo, 7>& ShownCounters();

} // namespace copier
