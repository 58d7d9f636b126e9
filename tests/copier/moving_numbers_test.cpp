/*
 * Checks the folder and rename numbers without touching any files. MovingNumbers works on the
 * caller's CopySettings, so the tests set fields there, call it and read the result from the same
 * object or from Current(). One test compares a forecast with the state reached by really counting
 * a file, the other covers wrapping and raising.
 */
#include <gtest/gtest.h>

#include <climits>

#include "copier/core/moving_numbers.h"

namespace {

using copier::CopyCounters;
using copier::CopySettings;
using copier::MovingNumbers;
using copier::NumbersInForce;

// What the journal records for a copy before it is counted must be what the numbers are once it
// has been counted and the folder moved on: a killed job restores exactly the numbers in force.
TEST(MovingNumbersTest, NumbersForTheJournalAreThoseAfterTheFileIsCounted) {
    struct Case {
        int32_t perFolder;
        int32_t filesBefore;
        int32_t folder;
    };
    // {100, 98, 5} stays one file short of the limit, {100, 99, 5} reaches it, and {2, 5, 3}
    // starts above it.
    const Case cases[] = {
        {100, 0, 0}, {100, 98, 5}, {100, 99, 5}, {1, 0, 7}, {2, 5, 3}, {3, 1, INT_MAX},
    };
    for (const Case& c : cases) {
        CopySettings settings;
        CopyCounters counters;
        settings.CopyFilesInFolder = c.perFolder;
        settings.DestFolderNumber = c.folder;
        settings.RenameNumber = 11;
        counters.FolderFileCount = c.filesBefore;
        MovingNumbers numbers(settings, counters);
        const NumbersInForce predicted = numbers.AfterOneMoreFile();
        numbers.CountFile();
        if (numbers.FolderFull())
            numbers.NextFolder();
        EXPECT_EQ(predicted.destFolderNumber, numbers.Current().destFolderNumber)
            << c.perFolder << " " << c.filesBefore << " " << c.folder;
        EXPECT_EQ(predicted.renameNumber, 11);
    }
}

TEST(MovingNumbersTest, NumbersWrapAroundAndAreNeverLoweredByAJournal) {
    CopySettings settings;
    CopyCounters counters;
    settings.RenameNumber = INT_MAX;
    settings.DestFolderNumber = INT_MAX;
    MovingNumbers numbers(settings, counters);
    EXPECT_EQ(numbers.TakeRenameNumber(), INT_MAX);
    EXPECT_EQ(settings.RenameNumber, INT_MIN);
    numbers.NextFolder();
    EXPECT_EQ(settings.DestFolderNumber, INT_MIN);

    settings.DestFolderNumber = 10;
    settings.RenameNumber = 20;
    // 9 is below 10 and 20 only equals 20, so nothing is raised and the result is false.
    EXPECT_FALSE(numbers.RaiseTo({9, 20}));
    EXPECT_EQ(numbers.Current().destFolderNumber, 10);
    EXPECT_TRUE(numbers.RaiseTo({9, 25}));
    EXPECT_EQ(numbers.Current().destFolderNumber, 10);
    EXPECT_EQ(numbers.Current().renameNumber, 25);
    // Each number is raised by itself: 12 replaces 10 while the 3 leaves 25 in place.
    EXPECT_TRUE(numbers.RaiseTo({12, 3}));
    EXPECT_EQ(numbers.Current().destFolderNumber, 12);
    EXPECT_EQ(numbers.Current().renameNumber, 25);
}

} // namespace
