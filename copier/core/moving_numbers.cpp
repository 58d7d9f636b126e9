/*
 * Hands out numeric names and moves the two numbers on, writing to the settings record that the
 * class only refers to, so holders of that record see each change.
 */
#include "copier/core/moving_numbers.h"

#include <algorithm>

namespace copier {

int32_t TakeRenameNumber(CopySettings& settings) {
    const int32_t number = settings.RenameNumber;
    settings.RenameNumber = NextNumber(number);
    return number;
}

NumbersInForce MovingNumbers::AfterOneMoreFile() const {
    NumbersInForce after = Current();
    // With CopyFilesInFolder 100 and 99 files counted, 99 + 1 reaches the limit, so the returned
    // folder number is one on.
    if (counters_.FolderFileCount + 1 >= settings_.CopyFilesInFolder)
        after.destFolderNumber = NextNumber(after.destFolderNumber);
    return after;
}

bool MovingNumbers::RaiseTo(const NumbersInForce& reached) {
    if (reached.destFolderNumber <= settings_.DestFolderNumber &&
        reached.renameNumber <= settings_.RenameNumber)
        return false;
    settings_.DestFolderNumber = std::max(settings_.DestFolderNumber, reached.destFolderNumber);
    settings_.RenameNumber = std::max(settings_.RenameNumber, reached.renameNumber);
    return true;
}

} // namespace copier
