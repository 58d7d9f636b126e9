// The small text helpers that pages, dialogs and the copy-list file share.
#include "shared/ascii_case.h"
#include "shared/dos_time.h"
#include "shared/number_text.h"
#include "shared/numbered_folder.h"
#include "shared/path_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace shared;

TEST(NumberedFolderName, FormatsWithAtLeastFiveDigits) {
    // The width of five includes the minus sign, so -1 has only four digits after it. Longer
    // numbers are not cut: 100000 keeps its six digits.
    const struct {
        int64_t number;
        const char* name;
    } cases[] = {
        {0, "00000"},       {12, "00012"}, {99999, "99999"},
        {100000, "100000"}, {-1, "-0001"}, {-12345, "-12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberedFolderName(c.number), c.name) << c.number;
}

// Neither a sign nor a blank is skipped, unlike in ReadWrappingDecimal below. Text without leading
// digits gives 0, which a caller cannot tell from a real "00000".
TEST(LeadingNumber, ReadsOnlyLeadingDigits) {
    EXPECT_EQ(LeadingNumber("00012"), 12);
    EXPECT_EQ(LeadingNumber("123abc"), 123);
    EXPECT_EQ(LeadingNumber("abc"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber("-5"), 0);
    EXPECT_EQ(LeadingNumber(" 5"), 0);
}

TEST(LeadingNumber, ReadsBackEveryNumberTheWalkCountsTo) {
    // Past 2^31 and 2^32 the number is read in full, as the list maker counts on in 64 bits.
    for (const int64_t n : {int64_t{2147483647}, int64_t{2147483648}, int64_t{4294967297},
                            int64_t{99999999999}, kLastFolderNumber - 1, kLastFolderNumber})
        EXPECT_EQ(LeadingNumber(NumberedFolderName(n)), n) << n;
    EXPECT_EQ(LeadingNumber("02147483648abc"), 2147483648);
    // Digit runs beyond the 64-bit range stop at the last number instead of wrapping.
    EXPECT_EQ(LeadingNumber("9223372036854775808"), kLastFolderNumber);
    // In wrapping 64-bit arithmetic this would come out as 1, which looks like an ordinary folder
    // number.
    EXPECT_EQ(LeadingNumber("18446744073709551617"), kLastFolderNumber); // 2^64 + 1
    EXPECT_EQ(LeadingNumber(std::string(300, '9') + "x"), kLastFolderNumber);
    // The limit applies to the value, not to the count of digits, so a long run of zeros in front
    // is harmless.
    EXPECT_EQ(LeadingNumber("000000000000000000000000000000042"), 42); // zeros do not overflow
}

TEST(ReadWrappingDecimal, FollowsTheLenientRule) {
    // Blanks, tabs and line ends are skipped first, then one sign is taken, then digits, with the
    // value kept modulo 2^32: 4294967301 - 4294967296 = 5, and -1 becomes 0xFFFFFFFF. A second
    // sign ends the reading, so "+-3" gives 0.
    const struct {
        const char* text;
        uint32_t value;
        // The count covers skipped blanks and the sign as well as the digits: five blanks, "+" and
        // "7" make 7. A lone "-" counts as 1 although it yields no number.
        std::size_t consumed;
    } cases[] = {
        {"12", 12, 2},
        {"12px", 12, 2},
        {"", 0, 0},
        {"px", 0, 0},
        {"  \t\r\n+7", 7, 7},
        {"-1", 0xFFFFFFFFu, 2},
        {"-", 0, 1},
        {"4294967295", 0xFFFFFFFFu, 10},
        {"4294967296", 0, 10},
        {"4294967301", 5, 10},
        {"2147483648", 0x80000000u, 10},
        {"1 2", 1, 1},
        {"+-3", 0, 1},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a call that leaves the count unset is caught.
        std::size_t consumed = 99;
        EXPECT_EQ(ReadWrappingDecimal(c.text, &consumed), c.value) << '"' << c.text << '"';
        EXPECT_EQ(consumed, c.consumed) << '"' << c.text << '"';
    }
    // The 32 bits are taken as signed: 2147483648 is 0x80000000, which is INT32_MIN.
    EXPECT_EQ(ReadDialogNumber("2147483648"), INT32_MIN);
    EXPECT_EQ(ReadDialogNumber("-12"), -12);
}

TEST(ReadCommaFields, SplitsAtRunsOfCommas) {
    using V = std::vector<uint32_t>;
    EXPECT_EQ(ReadCommaFields("1,2,3,4", 4), (V{1, 2, 3, 4}));
    // Commas at the start make no empty field, just as a run of them counts as one separator.
    // Later values therefore move up: 5 becomes the first field.
    EXPECT_EQ(ReadCommaFields(",5,6,7", 4), (V{5, 6, 7}));
    EXPECT_EQ(ReadCommaFields("1,,,2\r\n", 4), (V{1, 2}));
    EXPECT_EQ(ReadCommaFields("4294967295,10,-1,-2\r\n", 4),
              (V{0xFFFFFFFFu, 10, 0xFFFFFFFFu, 0xFFFFFFFEu}));
    // The second argument is the most fields returned; 5 and 6 are dropped.
    EXPECT_EQ(ReadCommaFields("1,2,3,4,5,6", 4), (V{1, 2, 3, 4}));
    EXPECT_EQ(ReadCommaFields("", 4), V{});
    // A line end alone is still a field and reads as 0, while the empty text above has no fields
    // at all.
    EXPECT_EQ(ReadCommaFields("\n", 4), (V{0}));
    // A field without digits keeps its place as 0, so the 7 stays second.
    EXPECT_EQ(ReadCommaFields("abc,7", 4), (V{0, 7}));
}

TEST(GroupThousands, GroupsByThrees) {
    // 999 and 1000 lie on either side of the first comma, and 123456 and -1234 must not get one
    // before the first digit. INT64_MIN has no positive counterpart in 64 bits, so negating it
    // before grouping would overflow.
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupThousands(c.value), c.text) << c.value;
}

TEST(AsciiCase, FoldsOnlyAToZ) {
    EXPECT_EQ(ToLowerAscii(std::string("ABC.JPG")), "abc.jpg");
    // Bytes of a UTF-8 character (here "Ä", C3 84) stay as they are.
    EXPECT_EQ(ToLowerAscii(std::string("\xC3\x84X")), "\xC3\x84x");
    EXPECT_TRUE(EqualsIgnoreAsciiCase("Parameters", "pARAMETERS"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC3\xA4", "\xC3\x84"));
    EXPECT_TRUE(StartsWithIgnoreAsciiCase("HTMLX", "htm"));
    // A text shorter than the prefix must be refused without reading past its end.
    EXPECT_FALSE(StartsWithIgnoreAsciiCase("ht", "htm"));
}

TEST(FoldedNameLess, SortsFoldedThenByRawBytes) {
    // By raw bytes "B" (0x42) would come before "a" (0x61); folding puts them in alphabetical
    // order.
    EXPECT_TRUE(FoldedNameLess("a.jpg", "B.jpg"));
    EXPECT_TRUE(FoldedNameLess("B.jpg", "c.jpg"));
    EXPECT_TRUE(FoldedNameLess("A.jpg", "a.jpg")); // equal folded: raw bytes decide
    EXPECT_FALSE(FoldedNameLess("a.jpg", "A.jpg"));
    EXPECT_TRUE(FoldedNameLess("ab", "abc"));
    // Bytes must compare as unsigned: 0xC3 in a signed char is negative and would sort before "z".
    EXPECT_TRUE(FoldedNameLess("z", "\xC3\xA4")); // high bytes sort after ASCII
}

TEST(PathText, SplitsAtTheLastSeparator) {
    EXPECT_EQ(LastComponent("/pics/00012"), "00012");
    EXPECT_EQ(LastComponent("/00003"), "00003");
    // Without a separator there is no last component, and WithoutLastComponent returns the whole
    // text, so the two still account for every byte between them.
    EXPECT_EQ(LastComponent("name"), "");
    EXPECT_EQ(WithoutLastComponent("/pics/00012"), "/pics");
    // The parent of a top-level folder is the empty text, not "/". JoinPath turns that empty text
    // back into "/00003".
    EXPECT_EQ(WithoutLastComponent("/00003"), "");
    EXPECT_EQ(WithoutLastComponent("name"), "name");
    EXPECT_EQ(JoinPath("", "00003"), "/00003");
    EXPECT_EQ(JoinPath("/", "x"), "/x");
    EXPECT_EQ(JoinPath("/pics", "x"), "/pics/x");
    EXPECT_EQ(SeparatorCount("/pics/00003/00003"), 3);
    EXPECT_EQ(SeparatorCount("/00003"), 1);
    EXPECT_EQ(WithoutTrailingSeparator("/pics/"), "/pics");
    // The root keeps its separator, as removing it would leave an empty path.
    EXPECT_EQ(WithoutTrailingSeparator("/"), "/");
}

// TZ belongs to the whole process, so each test starts in UTC and the earlier setting is put back
// afterwards for the tests that follow.
class DosTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The text is copied before setenv runs, because the pointer from getenv may not survive
        // the change.
        savedTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        // A TZ set to an empty text is not the same as no TZ, so hadTz_ decides between restoring
        // and removing it.
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(DosTimeTest, KeepsTwoSecondStepsAndClampsTheYears) {
    // 2000-01-05 09:03:09 UTC: the odd second shows as the even one before it.
    DosDateTime t = ToDosDateTime(947062989);
    EXPECT_EQ(t.Year, 2000);
    EXPECT_EQ(t.Month, 1);
    EXPECT_EQ(t.Day, 5);
    EXPECT_EQ(t.Hour, 9);
    EXPECT_EQ(t.Minute, 3);
    EXPECT_EQ(t.Second, 8);
    // The packed time stores seconds in units of two, so 8 is kept as 4 and comes back unchanged.
    const DosDateTime round = UnpackDosDateTime(PackDosDate(t), PackDosTime(t));
    EXPECT_EQ(round.Year, 2000);
    EXPECT_EQ(round.Second, 8);
    EXPECT_EQ(round.Minute, 3);

    const DosDateTime early = ToDosDateTime(0); // 1970
    EXPECT_EQ(early.Year, 1980);
    EXPECT_EQ(early.Month, 1);
    EXPECT_EQ(early.Day, 1);
    // Seven bits of year counted from 1980 end at 2107. A later time is held at the end of the
    // range, whose last even second is 58.
    const DosDateTime late = ToDosDateTime(int64_t{5000000000}); // 2128
    EXPECT_EQ(late.Year, 2107);
    EXPECT_EQ(late.Second, 58);
}

TEST_F(DosTimeTest, UsesLocalTime) {
    // In this notation the offset is what is added to local time to reach UTC, so -9 means nine
    // hours ahead. tzset must follow for the change to take effect; TearDown undoes it.
    setenv("TZ", "JST-9", 1);
    tzset();
    const DosDateTime t = ToDosDateTime(947062989); // 09:03 UTC is 18:03 in Tokyo
    EXPECT_EQ(t.Hour, 18);
}
