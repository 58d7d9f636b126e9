// The copier's moving numbers: the destination folder number (DestFolderNumber), the next numeric
// name (RenameNumber) and the count of files in the current destination folder
// (FolderFileCount). They are stored in the settings record and the counters, where the INI, the
// settings dialog and the window read them; every change to them goes through this file, so the
// rules for moving them on are written once:
//   - a number moves on by 1, with 32-bit wrap-around;
//   - a folder is full once it holds CopyFilesInFolder files; the file that fills it moves the
//     folder number on;
//   - a number once handed out is never handed out again: numbers from a killed job's journal
//     only ever raise the ones in force.
#pragma once

#include <cstdint>

#include "copier/core/copy_counters.h"
#include "copier/core/copy_settings.h"

namespace copier {

// Adds 1 to a moving number (folder or name) with 32-bit wrap-around (2147483647 is followed by
// -2147483648), without the undefined behaviour of signed overflow.
inline int32_t NextNumber(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

// Hands out RenameNumber for one numeric name and moves it on.
int32_t TakeRenameNumber(CopySettings& settings);

// The two numbers a job writes back to the INI and records in its journal.
struct NumbersInForce {
    int32_t destFolderNumber = 0;
    int32_t renameNumber = 0;
};

class MovingNumbers {
public:
    MovingNumbers(CopySettings& settings, CopyCounters& counters)
        : settings_(settings), counters_(counters) {}

    NumbersInForce Current() const { return {settings_.DestFolderNumber, settings_.RenameNumber}; }
    // The numbers as they will stand once one more file is counted in the current folder (the
    // folder number moved on when that file fills it). The journal records a copy with them just
    // before the copy gets its name, that is before it is counted.
    NumbersInForce AfterOneMoreFile() const;

    int32_t TakeRenameNumber() { return copier::TakeRenameNumber(settings_); }

    // FolderFileCount as counted from disk for a folder the job enters.
    void SetFolderFiles(int32_t count) { counters_.FolderFileCount = count; }
    // One file more (placed, or registered in list mode) or one less (a copy taken back) in the
    // current folder.
    void CountFile() { ++counters_.FolderFileCount; }
    void UncountFile() { --counters_.FolderFileCount; }
    bool FolderFull() const { return counters_.FolderFileCount >= settings_.CopyFilesInFolder; }
    // The next folder number.
    void NextFolder() { settings_.DestFolderNumber = NextNumber(settings_.DestFolderNumber); }

    // Numbers a killed job had reached: each is raised to it, never lowered. True when either
    // moved.
    bool RaiseTo(const NumbersInForce& reached);
    // A number another process wrote to the INI replaces the one in force.
    void AdoptFolder(int32_t folder) { settings_.DestFolderNumber = folder; }
    void AdoptRename(int32_t rename) { settings_.RenameNumber = rename; }

private:
    CopySettings& settings_;
    CopyCounters& counters_;
};

} // namespace copier
