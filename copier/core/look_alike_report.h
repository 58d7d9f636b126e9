// What the copy job tells its host about look-alikes: a new picture that resembles one already
// in the archive (its perceptual fingerprint lies within LookAlikeDistance bits of a stored one),
// and what became of the fingerprint file beside a copy list.
#pragma once

#include <cstddef>
#include <string>

#include "copier/core/copy_list.h"

namespace copier {

struct LookAlikeReport {
    std::string source;      // the new file
    std::string archivedCopy; // the archived copy it resembles ("" when registered without a copy)
    CopyListEntry archivedKey; // the archived file's copy-list key
    int distance = 0;        // bits in which the two fingerprints differ
    bool skipped = false;    // LookAlikeSkip: not copied, counted as a known file
};

// What happened to a fingerprint file ("LIST.looks") or its journal. Every one of them costs
// only the look-alike check of the files concerned; the copy list and the copies are untouched.
enum class LookAlikeFileNotice {
    Missing,         // the list has entries but no fingerprint file: their look-alikes go unseen
    NotFingerprints, // the file is not one of ours: not read, and never written over
    CannotRead,      // the file exists but could not be read
    DamagedLines,    // `count` lines were damaged (cut short, altered) and were left out
    CannotSave,      // the file could not be written: it keeps what it held before
    JournalFailed,   // the journal could not be written: a killed job would lose fingerprints
};

} // namespace copier
