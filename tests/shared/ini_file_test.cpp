// The INI reader and writer: lookup on a hand-edited file, the number and truth rules, and writes
// that change one line (or add one or two) and leave every other byte alone.
#include "shared/ini_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shared;

namespace {

// TEST_SOURCE_DIR comes from the build, so the fixture is found whatever folder the tests run in.
// The tests only read this file; the one that writes works on a copy in a temporary folder, so the
// fixture's odd line ends and blanks survive every run.
const std::string kHandWritten =
    std::string(TEST_SOURCE_DIR) + "/fixtures/ini/mixed-line-ends-spacing-case-quotes-comments.ini";

// A lookup result does not say whether the key was found, so the default has to show it. A row
// that expects an entry picks a default unlike the stored value ("200" against "640"), and a row
// that expects no match picks a default that must come back, such as "d".
struct LookUpCase {
    std::string section;
    std::string key;
    std::string defaultText;
    std::string expected;
};

} // namespace

// Each row is looked up in the text held in memory and again through the file's path, so both
// readers are held to one table of rules.
TEST(IniLookUp, HandWrittenFileReadsByTheProfileRules) {
    const std::string contents = testsupport::ReadFile(kHandWritten);
    // Without this stop, a fixture that could not be read would make most rows fail with their
    // defaults and hide the real cause.
    ASSERT_FALSE(contents.empty());
    // 200 + 55 = 255 bytes, the longest value a lookup returns. The change of letter near the end
    // makes a cut at the wrong place easy to see in a failure message.
    const std::string longValue = std::string(200, 'L') + std::string(55, 'M');
    const std::vector<LookUpCase> cases = {
        // Blanks around names and values, blanks inside the brackets, letter case of A-Z.
        {"Parameters", "MaxPixel", "200", "640"},
        {"parameters", "maxpixel", "200", "640"},
        {"  PARAMETERS\t", " MAXPIXEL ", "200", "640"},
        {"Parameters", "Inner", "", "a  b   c"},
        {"Parameters", "Tabs", "", "value with tab"},
        {"Parameters", "Equals", "", "a=b"},
        // One pair of matching quotes goes; an unmatched or mixed pair stays.
        {"Parameters", "HTMLListName", "index.html", "index page.html"},
        {"Parameters", "Quoted", "", "single"},
        {"Parameters", "Unbalanced", "", "\"open"},
        {"Parameters", "Mismatched", "", "\"both'"},
        // An entry with an empty value is empty, not the default.
        {"Parameters", "Empty", "200", ""},
        {"Parameters", "Blank", "200", ""},
        // Lines that are not entries never match: no "=", comments, lines before any section.
        {"Parameters", "NoEquals line", "d", "d"},
        {"Parameters", "NoEquals", "d", "d"},
        {"Parameters", ";MaxPixel", "d", "d"},
        {"Parameters", ";Commented", "d", "d"},
        {"Parameters", "Commented", "d", "d"},
        {"", "orphan", "d", "d"},
        {"Parameters", "orphan", "d", "d"},
        // The first of two equal entries or sections wins.
        {"Parameters", "DUP", "", "first"},
        {"Parameters", "Second", "none", "none"},
        // A value longer than 255 bytes is cut; multi-byte text is kept as bytes.
        {"Parameters", "Long", "", longValue},
        {"Parameters", "Path", "", "/home/user/写真/2024"},
        // Text after the closing bracket is ignored; names outside A-Z match only byte for byte.
        {"Other", "MaxPixel", "", "7"},
        {"GRößE", "width", "", "12"},
        {"GRÖßE", "width", "none", "none"},
        {"Spaced Name", "Key", "", "spaced"},
        // "[Broken" without "]" opens nothing: the entry after it stays in the section before.
        {"Spaced Name", "Last", "", "no line end"},
        {"Broken", "Last", "none", "none"},
        // The default loses its trailing blanks only, and is cut like a value.
        {"Missing", "MaxPixel", "  200 \t ", "  200"},
        {"Parameters", "Missing", std::string(300, 'd'), std::string(255, 'd')},
        {"Parameters", "", "d", "d"},
    };
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(c.section + " / " + c.key);
        EXPECT_EQ(LookUpProfileString(contents, c.section, c.key, c.defaultText), c.expected);
        EXPECT_EQ(ReadProfileString(kHandWritten, c.section, c.key, c.defaultText), c.expected);
    }
}

// The contents are given inline because these cases depend on exact bytes. The byte order mark
// must be skipped or "[S]" would not start its line, and a lone CR must end a line just as LF
// does.
TEST(IniLookUp, ByteOrderMarkAndBareLineEnds) {
    EXPECT_EQ(LookUpProfileString("\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "d"), "1");
    EXPECT_EQ(LookUpProfileString("[S]\rk=1\r", "s", "K", "d"), "1");
    // LF before CR is not the usual pair, but the entry must still land on a line of its own and
    // be found.
    EXPECT_EQ(LookUpProfileString("[S]\n\rk=1", "S", "k", "d"), "1");
    // Text on the header's own line is never an entry, so the default comes back.
    EXPECT_EQ(LookUpProfileString("[S]k=1", "S", "k", "d"), "d");
    EXPECT_EQ(LookUpProfileString("", "S", "k", "d "), "d");
    // Two quotes with nothing between them are a matching pair, which leaves an empty value and
    // not the default.
    EXPECT_EQ(LookUpProfileString("[S]\nk=\"\"\n", "S", "k", "d"), "");
    // A single quote character cannot serve as both ends of a pair, so it stays in the value.
    EXPECT_EQ(LookUpProfileString("[S]\nk=\"\n", "S", "k", "d"), "\"");
}

// A failed read goes through the same default rule as a key that is not found: "dflt  " still
// loses its trailing blanks. A folder exists at its path but has no text to read, so it must end
// the same way as a missing file.
TEST(IniFile, MissingOrUnreadableFileGivesTheDefault) {
    testsupport::TempFolder tmp;
    EXPECT_EQ(ReadProfileString(tmp / "none.INI", "S", "k", "dflt  "), "dflt");
    EXPECT_EQ(ReadProfileString(tmp.Path(), "S", "k", "dflt"), "dflt"); // a folder
}

// Both before and after are whole file contents, so a stray change to any byte fails the
// comparison, not only a wrong value.
struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// With no line end to copy, new lines get CRLF; otherwise they follow the file. A replaced value
// takes the old value's trailing blanks with it. A new value that starts with a blank replaces the
// blanks after "=" instead of adding to them, so "k = old" with " new" becomes "k = new" with one
// blank.
TEST(IniWrite, ChangesOnlyTheLinesItMust) {
    const std::vector<WriteCase> cases = {
        {"new file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"names lose their blanks", "", " S ", "\tk ", " v ", "[S]\r\nk= v \r\n"},
        {"new section after an unended line", "a=1", "S", "k", "v", "a=1\r\n[S]\r\nk=v\r\n"},
        {"new section in an LF file", "[T]\ny=2\n", "S", "k", "v", "[T]\ny=2\n[S]\nk=v\n"},
        {"new entry after the section's last entry", "[S]\nx=1\n\n[T]\ny=2\n", "S", "k", "v",
         "[S]\nx=1\nk=v\n\n[T]\ny=2\n"},
        {"new entry right after a header with no entries", "[S]\r\n;c\r\nNoEquals\r\n", "S", "k",
         "v", "[S]\r\nk=v\r\n;c\r\nNoEquals\r\n"},
        {"new entry after an unended last line", "[S]\nx=1", "S", "k", "v", "[S]\nx=1\nk=v\n"},
        {"CR-only file", "[S]\rx=1\r[T]\r", "S", "k", "v", "[S]\rx=1\rk=v\r[T]\r"},
        {"new line ends like the line before it", "a\r[S]\n\n", "S", "k", "v", "a\r[S]\nk=v\n\n"},
        {"replace keeps name, spacing and line end", "[S]\r\n  K  =  old value  \r\nz=1\r\n", "s",
         "k", "new", "[S]\r\n  K  =  new\r\nz=1\r\n"},
        {"replace with a value that brings its blanks", "[S]\nk = old\n", "S", "k", " new",
         "[S]\nk = new\n"},
        {"replace with an empty value", "[S]\nk = old\n", "S", "k", "", "[S]\nk =\n"},
        {"replace in the unended last line", "[S]\nk=1", "S", "k", "22", "[S]\nk=22"},
        {"replace an empty value", "[S]\nk=\n", "S", "k", "v", "[S]\nk=v\n"},
        {"value written unchanged", "[S]\nk=1\n", "S", "k", "\"a b\" ", "[S]\nk=\"a b\" \n"},
        {"first of two sections", "[S]\nx=1\n[s]\nk=old\n", "S", "k", "v",
         "[S]\nx=1\nk=v\n[s]\nk=old\n"},
        {"first of two entries", "[S]\nk=1\nK=2\n", "S", "k", "v", "[S]\nk=v\nK=2\n"},
        {"comment that looks like the entry", "[S]\n;k=1\n", "S", "k", "v", "[S]\nk=v\n;k=1\n"},
        {"byte order mark alone", "\xEF\xBB\xBF", "S", "k", "v", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "2", "\xEF\xBB\xBF[S]\nk=2\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> after =
            ProfileContentsWithEntry(c.before, c.section, c.key, c.value);
        // An empty result means the write was refused. Stopping here keeps the lines below from
        // dereferencing it.
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after, c.after);
        // The written entry must read back as the same value would from a minimal file. Comparing
        // with c.value itself would fail, since reading strips blanks and quotes: the value "a b"
        // written with its quotes and a trailing blank reads back without either.
        EXPECT_EQ(LookUpProfileString(*after, c.section, c.key, "default"),
                  LookUpProfileString(std::string("[S]\nk=") + c.value, "S", "k", "default"));
    }
}

// Each text would break the line it is written to: a line break splits it, "]" closes the header
// early, "=" in a key moves the split between name and value, and a leading ";" or "[" turns the
// entry into a comment or a header. Names made only of blanks are empty once trimmed. Refusal is
// an empty optional, not unchanged contents.
TEST(IniWrite, RefusesTextsThatWouldNotReadBack) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"", "k", "v"},    {"  ", "k", "v"},  {"S", "", "v"},     {"S", " \t", "v"},
        {"S\n", "k", "v"}, {"S", "k\r", "v"}, {"S", "k", "a\nb"}, {"S", "k", "a\rb"},
        {"a]b", "k", "v"}, {"S", "a=b", "v"}, {"S", ";k", "v"},   {"S", "[k", "v"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.section) + " / " + r.key + " / " + r.value);
        EXPECT_FALSE(ProfileContentsWithEntry("[S]\nk=1\n", r.section, r.key, r.value));
    }
}

// The three writes build on one another, and the expected text is edited in step with them, so
// their order matters. Comparing the whole file after each write shows which one touched a byte it
// should not have.
TEST(IniWrite, EveryOtherLineOfTheHandWrittenFileKeepsItsBytes) {
    const std::string original = testsupport::ReadFile(kHandWritten);
    testsupport::TempFolder tmp;
    const std::string path = tmp / "settings.INI";
    testsupport::WriteFile(path, original);

    // Replace in place: only the value of the first MaxPixel line changes.
    ASSERT_TRUE(WriteProfileString(path, "PARAMETERS", "maxpixel", "1024"));
    std::string expected = original;
    const std::string oldLine = "  MaxPixel  =  640  \r\n";
    // std::string::replace throws when given npos as its position, so a changed fixture must stop
    // the test here.
    ASSERT_NE(expected.find(oldLine), std::string::npos);
    // The two blanks after 640 go with the old value, while the indent, the spacing around "=" and
    // the CRLF stay.
    expected.replace(expected.find(oldLine), oldLine.size(), "  MaxPixel  =  1024\r\n");
    EXPECT_EQ(testsupport::ReadFile(path), expected);

    // A new entry goes after the section's last entry, ending like it.
    ASSERT_TRUE(WriteProfileString(path, "Parameters", "Added", "yes"));
    // This line ends in a bare LF although others in the same section end in CRLF, so it shows
    // that the new entry copies its neighbour's line end and not the file's first one.
    const std::string lastEntry = "Path=/home/user/写真/2024\n";
    expected.insert(expected.find(lastEntry) + lastEntry.size(), "Added=yes\n");
    EXPECT_EQ(testsupport::ReadFile(path), expected);

    // A new section goes at the end; the unended last line gets the file's first line end.
    ASSERT_TRUE(WriteProfileString(path, "New", "k", "v"));
    // The leading CRLF ends the fixture's unended last line; without it the header would be joined
    // to that line and open no section.
    expected += "\r\n[New]\r\nk=v\r\n";
    EXPECT_EQ(testsupport::ReadFile(path), expected);

    // Reading all three back at the end shows that later writes kept the earlier ones, and that
    // "new" and "K" find names written in other letter case.
    EXPECT_EQ(ReadProfileString(path, "Parameters", "MaxPixel", ""), "1024");
    EXPECT_EQ(ReadProfileString(path, "Parameters", "Added", ""), "yes");
    EXPECT_EQ(ReadProfileString(path, "new", "K", ""), "v");
}

// The combined value is the number if the text parses, else 1 for a true word, else 0. Decimal
// must fit the signed 32-bit range, while hex may fill all 32 bits: $FFFFFFFF is -1, but
// $100000000 needs a 33rd bit and is refused. Leading zeros do not count towards overflow, and a
// sign is allowed only before decimal digits. Leading spaces pass, but a tab or a trailing blank
// does not.
TEST(IniNumber, IntegerRuleAndTrueWords) {
    const struct {
        const char* text;
        // Empty means "not a number", which the combined value alone cannot tell from a real 0.
        std::optional<int32_t> number;
        bool trueWord;
        int32_t value;
    } cases[] = {
        {"12", 12, false, 12},
        {"+7", 7, false, 7},
        {"007", 7, false, 7},
        {"-0", 0, false, 0},
        {"  12", 12, false, 12},
        {"\t12", std::nullopt, false, 0},
        {"12 ", std::nullopt, false, 0},
        {"2147483647", 2147483647, false, 2147483647},
        {"-2147483648", INT32_MIN, false, INT32_MIN},
        {"2147483648", std::nullopt, false, 0},
        {"-2147483649", std::nullopt, false, 0},
        {"00000000000000000002147483647", 2147483647, false, 2147483647},
        {"99999999999999999999", std::nullopt, false, 0},
        {"$1F", 31, false, 31},
        {"x1f", 31, false, 31},
        {"X1F", 31, false, 31},
        {"0x10", 16, false, 16},
        {"0X10", 16, false, 16},
        {"$FFFFFFFF", -1, false, -1},
        {"$80000000", INT32_MIN, false, INT32_MIN},
        {"$000000000001", 1, false, 1},
        {"$100000000", std::nullopt, false, 0},
        {"-$1", std::nullopt, false, 0},
        {"+0x1", std::nullopt, false, 0},
        {"$", std::nullopt, false, 0},
        {"0x", std::nullopt, false, 0},
        {"00x1", std::nullopt, false, 0},
        {"$1G", std::nullopt, false, 0},
        {"+", std::nullopt, false, 0},
        {"+-1", std::nullopt, false, 0},
        {"", std::nullopt, false, 0},
        {"   ", std::nullopt, false, 0},
        {"12abc", std::nullopt, false, 0},
        {"1.5", std::nullopt, false, 0},
        {"1", 1, true, 1},
        {"01", 1, false, 1},
        {"Yes", std::nullopt, true, 1},
        {"yEs", std::nullopt, true, 1},
        {"TRUE", std::nullopt, true, 1},
        {"true", std::nullopt, true, 1},
        {"False", std::nullopt, false, 0},
        {"on", std::nullopt, false, 0},
        {"Y", std::nullopt, false, 0},
        {" yes", std::nullopt, false, 0},
        {"yes ", std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParseProfileInteger(c.text), c.number);
        EXPECT_EQ(IsProfileTrueWord(c.text), c.trueWord);
        EXPECT_EQ(ProfileValueFromText(c.text), c.value);
    }
}

namespace {

// Widens each ASCII character to two bytes by adding a zero: "[" (5B) becomes 5B 00 in
// little-endian order and 00 5B in big-endian. This holds for ASCII only, where the high byte is
// zero.
std::string Utf16(std::string_view ascii, bool littleEndian, bool bom) {
    std::string out = bom ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : ascii) {
        out += littleEndian ? c : '\0';
        out += littleEndian ? '\0' : c;
    }
    return out;
}

// A UTF-16 INI (as a Windows editor may save it) reads as holding no keys and is never written:
// the single-byte lines a write would add would damage it for every program.
TEST(IniFile, Utf16FilesAreToldAndNeverWritten) {
    const std::string text = "[Parameters]\r\nDestFolderNumber=7\r\n";
    struct Case {
        std::string contents;
        const char* encoding;
    };
    // The two rows without a mark must be recognised from the text bytes alone. Plain text, UTF-8
    // with its mark and an empty file give "", which means the file can be read and written.
    const Case cases[] = {
        {Utf16(text, true, true), "UTF-16LE"},
        {Utf16(text, false, true), "UTF-16BE"},
        {Utf16(text, true, false), "UTF-16LE"},
        {Utf16(text, false, false), "UTF-16BE"},
        {text, ""},
        {"\xEF\xBB\xBF" + text, ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        testsupport::TempFolder dir;
        const std::string ini = dir / "m.INI";
        testsupport::WriteFile(ini, c.contents);
        EXPECT_EQ(UnsupportedIniEncoding(c.contents), c.encoding);
        EXPECT_EQ(UnsupportedIniEncodingOf(ini), c.encoding);
        // Compared as a std::string, because comparing two char pointers would test addresses and
        // not text.
        const bool refused = std::string(c.encoding) != "";
        EXPECT_EQ(WriteProfileString(ini, "Parameters", "RenameNumber", "3"), !refused);
        if (refused) {
            // A false return is not enough: the file must also still hold its original bytes.
            EXPECT_EQ(testsupport::ReadFile(ini), c.contents);
        }
    }
    // A missing file is not reported as a wrong encoding, so it does not look like one that must
    // not be written.
    EXPECT_EQ(UnsupportedIniEncodingOf("/nonexistent/m.INI"), "");
}

} // namespace
