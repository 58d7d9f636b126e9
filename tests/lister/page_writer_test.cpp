// The page writer: the line list, FitSize, how names reach the page, and the page lines of the
// worked example and the edge cases, as tables.
#include "image/codec/jpeg_encode.h"
#include "image/probe/image_probe.h"
#include "lister/core/fit_size.h"
#include "lister/core/line_list.h"
#include "lister/core/page_text.h"
#include "lister/core/page_writer.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/recording_host.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <set>
#include <tuple>

using namespace lister;
using namespace image;
using listertest::RecordingHost;
using listertest::Solid;
using testsupport::TempFolder;

namespace {

// Walks the next pointers from First() and copies each text, so the result stays good after the
// list changes. An empty list gives an empty vector. The previous pointers are not looked at here.
std::vector<std::string> Lines(const TLineListStr& list) {
    std::vector<std::string> lines;
    for (auto* node = list.First(); node != nullptr; node = node->next)
        lines.push_back(node->text);
    return lines;
}

// The lines StartPage is expected to put at the top of a page, compared byte for byte, including
// the three spaces before each meta tag. The expected pages below begin with these six.
const std::vector<std::string> kHead = {
    "<html>",
    "<head>",
    "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">",
    "   <meta name=\"GENERATOR\" content=\"Ondrel Ver2.00\">",
    "</head>",
    "<body>",
};

// Joins the parts in the order given, so an expected page can be spelled as kHead followed by its
// own lines.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Builds an entry without touching the disk: only the probe's kind and size are set from the
// arguments. Tests that need a type text or an animation mark set those fields on the entry
// themselves.
ImageEntry Image(const std::string& name, image::ImageKind kind, int32_t width, int32_t height) {
    ImageEntry entry;
    entry.ImageName = name;
    entry.Probe.kind = kind;
    entry.Probe.width = width;
    entry.Probe.height = height;
    // Seven digits, so that both thousands separators show in the file size line: 1,234,567Byte.
    entry.FileSize = 1234567;
    // One-digit parts show the padding rule: the date is written without leading zeros (2000/1/5),
    // the time with them (09:03:08).
    entry.LastWrite = {.Year = 2000, .Month = 1, .Day = 5, .Hour = 9, .Minute = 3, .Second = 8};
    return entry;
}

// One page built by the writer the way a folder pass builds it.
struct Page {
    // The settings are taken by value, so each Page has its own set. Tests also change
    // page.settings after construction and expect the next cell to follow, so the writer has to
    // keep reading this member and not a copy of it.
    explicit Page(ListSettings s = {}) : settings(std::move(s)) {}
    ListSettings settings;
    PageRunState state;
    RecordingHost host;
    // Each request for a reduced image, in call order: kind, source path, width, height, target
    // path. Requests are only recorded, so no test in this file makes a reduced image through the
    // writer.
    std::vector<std::tuple<image::ImageKind, std::string, int64_t, int64_t, std::string>> requests;
    TLineListStr lines;
    // Declared last because members are built in declaration order and the writer is handed
    // settings, state and host. The callback captures this, so a Page must stay where it was
    // built: in a copy, the callback would still add to the requests of the first object.
    ListPageWriter writer{
        settings, state, host,
        [this](image::ImageKind kind, const std::string& source, int64_t w, int64_t h,
               const std::string& target) { requests.emplace_back(kind, source, w, h, target); }};
};

} // namespace

// The nodes b and d are kept across later inserts, which must neither move nor replace them. The
// texts go in as b, d, a, c, e and must come out in alphabetical order.
TEST(LineList, AppendsInsertsBeforeKeptNodesAndSavesWithCrLf) {
    TLineListStr list;
    // With no node to insert before, nothing is added and null is returned. The "x" is missing
    // from the full list checked below.
    EXPECT_EQ(list.InsertBefore(nullptr, "x"), nullptr);
    auto* b = list.Append("b");
    // The second argument is a node already in the list, from which the end is looked for. Here b
    // is the last node, so d follows it directly.
    auto* d = list.Append("d", b);
    list.InsertBefore(b, "a"); // before the first: becomes the first
    list.InsertBefore(d, "c");
    list.Append("e"); // search from the first node
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // After "a" went in front, First() must be the new node and link on to b. The check of
    // d->previous is needed because Lines() follows only the next pointers.
    EXPECT_EQ(list.First()->next, b);
    EXPECT_EQ(d->previous->text, "c");

    TempFolder tmp;
    ASSERT_TRUE(list.SaveToFile(tmp / "page.html"));
    // Every line ends in CR LF, the last one too.
    EXPECT_EQ(testsupport::ReadFile(tmp / "page.html"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
    // A folder that does not exist makes the save return false; the list itself can still be used
    // afterwards.
    EXPECT_FALSE(list.SaveToFile(tmp / "missing/page.html"));
    list.Clear();
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Joined(), "");
}

// The longer side becomes the limit and the other is scaled by the same ratio and truncated. For
// 640x480 at 200 the height is 480 * 200 / 640 = 150. An image whose sides are within the limit
// keeps its size unless zoom is set. A side that comes out as 0 becomes 1, while negative results
// stay as they are.
TEST(FitSize, TheFiguresOfTheRule) {
    struct Case {
        int32_t w, h, limit;
        bool zoom;
        int64_t expectW, expectH;
        // True only when the size was left alone because the image fits and zoom is off. It can't
        // be worked out from the figures: 200x100 at 200 gives the same size both ways, but with
        // zoom it is not unchanged.
        bool unchanged;
    };
    // The last row needs 64-bit arithmetic: 65535 * 2147483647 is about 1.4e14, far beyond 32
    // bits, before the division brings it back to the limit.
    const Case cases[] = {
        {1000, 999, 200, false, 200, 199, false}, // shorter side truncated twice
        {640, 480, 200, false, 200, 150, false},
        {480, 640, 200, false, 150, 200, false},
        {100, 80, 200, false, 100, 80, true},
        {100, 80, 200, true, 200, 160, false},
        {200, 100, 200, true, 200, 100, false}, // at the limit with zoom still counts as changed
        {200, 100, 200, false, 200, 100, true},
        {500, 500, 200, false, 200, 200, false}, // square above the limit
        {0, 0, 200, true, 1, 1, false},          // no ratio: 1x1, no division by zero
        {0, 0, 200, false, 1, 1, true},
        {640, 480, 0, false, 1, 1, false}, // limit 0 gives 1x1
        {640, 480, -200, false, -200, -150, false},
        {20000, 1, 200, false, 200, 1, false}, // height rounds to 0, becomes 1
        {65535, 65535, 2147483647, true, 2147483647, 2147483647, false}, // 64-bit products
    };
    for (const Case& c : cases) {
        const FittedSize size = FitSize(c.w, c.h, c.limit, c.zoom);
        EXPECT_EQ(size.width, c.expectW) << c.w << "x" << c.h << " at " << c.limit << " " << c.zoom;
        EXPECT_EQ(size.height, c.expectH) << c.w << "x" << c.h << " at " << c.limit;
        EXPECT_EQ(size.unchanged, c.unchanged) << c.w << "x" << c.h << " at " << c.limit;
    }
}

// Input is UTF-8 and output is the byte form of a Shift_JIS page. Characters the code page lacks
// become decimal references, such as U+00E9 to &#233;. Each byte that is not valid UTF-8 becomes
// &#65533;, so two stray bytes give two references. CR and LF become references too, which keeps a
// name on one page line.
TEST(PageText, ConvertsToShiftJisWithReferencesAndEscapes) {
    // Expected bytes are written as hex escapes because this source is UTF-8. The "a\xff" literal
    // is split before the b, since a hex escape takes in every hex digit that follows it.
    const std::pair<std::string, std::string> cases[] = {
        {"A.JPG-_.~09", "A.JPG-_.~09"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"日本語", "\x93\xfa\x96\x7b\x8c\xea"},
        {"ｶﾀｶﾅ", "\xb6\xc0\xb6\xc5"}, // half-width katakana: one byte each
        {"😀.jpg", "&#128512;.jpg"},   // not in Shift_JIS
        {"é", "&#233;"},
        {std::string("a\xff"
                     "b"),
         "a&#65533;b"},                                // not UTF-8: no loss of the rest
        {std::string("\xe6\x97"), "&#65533;&#65533;"}, // cut multi-byte character
        {"line\r\nbreak", "line&#13;&#10;break"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(PageText(name), text) << name;
}

// The two tables are the two sides of one rule. A character whose CP932 bytes would read back as
// another one is written as its code point, for example U+00A5 as &#165;. The character those
// bytes really stand for must still be written as the bytes.
TEST(PageText, CharactersABrowserWouldShowAsOthersBecomeReferences) {
    // CP932 writes these as the bytes of look-alikes; a browser shows the look-alike.
    const std::pair<std::string, std::string> lookAlikes[] = {
        {"¥100‾.gif", "&#165;100&#8254;.gif"}, // else 0x5C 0x7E: "\100~.gif"
        {"〜", "&#12316;"},                    // wave dash, else the full-width tilde
        {"−", "&#8722;"},                      // minus sign, else the full-width hyphen-minus
        {"‖", "&#8214;"},                      // double vertical line, else "parallel to"
        {"¢£¬", "&#162;&#163;&#172;"},         // else the full-width forms
        {"—", "&#8212;"},                      // em dash, else the horizontal bar
    };
    for (const auto& [name, text] : lookAlikes)
        EXPECT_EQ(PageText(name), text) << name;
    // The look-alikes themselves, and the single bytes a browser reads as written, keep them.
    const std::pair<std::string, std::string> kept[] = {
        {"～－∥￠￡￢―", "\x81\x60\x81\x7c\x81\x61\x81\x91\x81\x92\x81\xca\x81\x5c"},
        {"a\\b~c", "a\\b~c"},
        {"￥", "\x81\x8f"},                     // the full-width yen sign has a pair of its own
        {"\xee\x80\x80", "\xf0\x40"},           // U+E000, the first user-defined character
        {"｡ﾟ", "\xa1\xdf"},                     // the ends of the half-width katakana
        {"表示ソ", "\x95\x5c\x8e\xa6\x83\x5c"}, // second bytes 0x5C stay inside their pairs
    };
    for (const auto& [name, text] : kept)
        EXPECT_EQ(PageText(name), text) << name;
}

// Compares PageText with iconv's own CP932 conversion one character at a time, so an unintended
// reference or a changed byte anywhere in the plane shows up, not just in the samples above.
TEST(PageText, EveryOtherCharacterKeepsItsShiftJisBytes) {
    // Over the whole Basic Multilingual Plane, the only characters CP932 can write that now
    // become references are the look-alikes above; all others give the bytes CP932 gives.
    const iconv_t toCp932 = iconv_open("CP932", "UTF-8");
    // iconv_open reports failure as -1 cast to the handle type, not as null. The test must stop
    // here, as every later call uses the handle.
    ASSERT_NE(toCp932, reinterpret_cast<iconv_t>(-1));
    // Encodes one code point in two or three bytes. The loop below runs from 0x80 to 0xFFFF, so
    // the one-byte and four-byte forms are not needed. U+00A5 gives C2 A5, and U+2014 gives E2 80
    // 94.
    const auto utf8 = [](uint32_t c) {
        std::string s;
        if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
        } else {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        s += static_cast<char>(0x80 | (c & 0x3F));
        return s;
    };
    std::set<uint32_t> referenced;
    int kept = 0;
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // never end the loop. ASCII is left out; the tables above cover its escapes.
    for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        // Surrogates are halves of UTF-16 pairs, not characters, and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string in = utf8(c);
        // More than enough room, as a CP932 character takes one or two bytes. The conversion can't
        // fail for lack of space.
        char bytes[16];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = bytes;
        std::size_t outLeft = sizeof bytes;
        // A call with null buffers puts the converter back in its initial state, so a character
        // that failed leaves nothing behind for the next.
        iconv(toCp932, nullptr, nullptr, nullptr, nullptr);
        // Only -1 means failure. A positive result counts characters converted in a non-reversible
        // way, and those still have bytes to compare.
        if (iconv(toCp932, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            continue; // CP932 lacks it: a reference as ever
        const std::string text = PageText(in);
        // A reference for a character CP932 can write is not an error yet. It is collected here,
        // and the whole set is judged after the loop, where one too many or one missing fails
        // alike.
        if (text == "&#" + std::to_string(c) + ";") {
            referenced.insert(c);
        } else {
            // iconv has moved outPtr past the last byte it wrote, so the range from bytes to
            // outPtr is exactly its output.
            EXPECT_EQ(text, std::string(bytes, outPtr)) << std::hex << c;
            ++kept;
        }
    }
    iconv_close(toCp932);
    EXPECT_EQ(referenced,
              (std::set<uint32_t>{0xA2, 0xA3, 0xA5, 0xAC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C}));
    // Shows that the byte comparison really ran for thousands of characters and was not mostly
    // skipped by the branches above.
    EXPECT_GT(kept, 7000);
}

// Works on the UTF-8 bytes of the name, not on the Shift_JIS bytes used for visible text. Letters,
// digits and - _ . ~ stay, and every other byte becomes % and two upper-case hex digits. The slash
// is encoded too, so a path has to be encoded name by name with its separators added afterwards.
TEST(PageText, PercentEncodesLinkTargetsFromTheBytes) {
    EXPECT_EQ(PercentEncoded("A-Z_a.z~09"), "A-Z_a.z~09");
    EXPECT_EQ(PercentEncoded("a b#%&'\"<+?.jpg"), "a%20b%23%25%26%27%22%3C%2B%3F.jpg");
    EXPECT_EQ(PercentEncoded("日"), "%E6%97%A5");
    EXPECT_EQ(PercentEncoded("../x"), "..%2Fx");
    // The length 2 is needed: without it the string would end before the zero byte.
    EXPECT_EQ(PercentEncoded(std::string("\xff\x00", 2)), "%FF%00");
}

// Calls the writer in the order a page needs: start, folder lines, cells. There is no finishing
// call, as each step inserts into a page that already has its closing lines. The image is 640x480
// with a limit of 200, hence height 150 and width 200.
TEST(PageWriter, TheWorkedExampleLineByLine) {
    ListSettings settings;
    settings.NextPrevIndex = true;
    settings.DisplayImageSize = true;
    Page page(settings);
    page.writer.StartPage(page.lines);
    page.writer.AddFolderLines(page.lines, "/pics/00012", false);
    page.writer.AddImageCell(page.lines, Image("A.JPG", image::ImageKind::Jpeg, 640, 480),
                             "/pics/00012", false, 2, 200);
    // The folder number 12 gives 11 and 13, padded to five digits. The same line is expected above
    // and below the table.
    const std::string link = "<br><a href=\"../00011/index.html\">Prev</a> / "
                             "<a href=\"../00013/index.html\">Next</a>";
    // The link target and SRC keep the name's case, while the visible text is in lower case. One
    // image in a two-column table closes its row without an empty filler cell.
    EXPECT_EQ(
        Lines(page.lines),
        Concat({kHead,
                {"Folder Name: 00012", link, "<table BORDER CELLSPACING=0 CELLPADDING=0 >", "<tr>",
                 "<td>", "<center>", "(1) ", "<br><img SRC=\"A.JPG\" NOSAVE height=150 width=200>",
                 "<br><a href=\"A.JPG\">a.jpg</a>", "<br>(640x480)", "</center>", "</td>", "</tr>",
                 "</table>", link, "&nbsp;", "</body>", "</html>"}}));
    // The host is told the size of the source image, 640x480, not the 200x150 shown on the page.
    EXPECT_EQ(page.host.images, (std::vector<ListedImage>{{"A.JPG", 640, 480, 1234567}}));
    EXPECT_EQ(page.host.events, (std::vector<std::string>{"image A.JPG 640 480 1234567"}));
    // The number is that of the next cell: the one cell written was captioned (1).
    EXPECT_EQ(page.state.ImageNumber, 2);
    EXPECT_TRUE(page.requests.empty());
}

// The number comes from the digits at the start of the folder's name, with 0 if there are none: "7
// days" links to 00006 and 00008, "photos" only to 00001. Numbers are padded to at least five
// digits, and 0 has no Prev.
TEST(PageWriter, FolderAndLinkLines) {
    struct Case {
        std::string folder;
        // In order: NextPrevIndex, MakeSmallImage, MakeSmallImageAndOrgImageList, and whether this
        // is the pass for reduced images. With the first three set, the last one decides the
        // layout: false gives links two levels up and down again, true gives one level plus the
        // Large link.
        bool next, small, both, reduced;
        std::string listName;
        std::vector<std::string> expect; // the lines before the table
    };
    const Case cases[] = {
        {"/pics/00012", false, false, false, false, "index.html", {"Folder Name: 00012"}},
        {"/pics/00000",
         true,
         false,
         false,
         false,
         "index.html",
         {"Folder Name: 00000", "<br><a href=\"../00001/index.html\">Next</a>"}},
        {"/pics/photos",
         true,
         false,
         false,
         false,
         "index.html",
         {"Folder Name: photos", "<br><a href=\"../00001/index.html\">Next</a>"}},
        {"/pics/99999",
         true,
         false,
         false,
         false,
         "index.html",
         {"Folder Name: 99999", "<br><a href=\"../99998/index.html\">Prev</a> / "
                                "<a href=\"../100000/index.html\">Next</a>"}},
        {"/pics/2147483647",
         true,
         false,
         false,
         false,
         "i.html",
         {"Folder Name: 2147483647", "<br><a href=\"../2147483646/i.html\">Prev</a> / "
                                     "<a href=\"../2147483648/i.html\">Next</a>"}},
        // From 2^31 on the folder's number is read in full: its neighbours, not a wrapped value.
        {"/pics/2147483648",
         true,
         false,
         false,
         false,
         "i.html",
         {"Folder Name: 2147483648", "<br><a href=\"../2147483647/i.html\">Prev</a> / "
                                     "<a href=\"../2147483649/i.html\">Next</a>"}},
        {"/pics/4294967296",
         true,
         false,
         false,
         false,
         "i.html",
         {"Folder Name: 4294967296", "<br><a href=\"../4294967295/i.html\">Prev</a> / "
                                     "<a href=\"../4294967297/i.html\">Next</a>"}},
        // The last 64-bit number has no Next; longer digit runs read as that number.
        {"/pics/9223372036854775807",
         true,
         false,
         false,
         false,
         "i.html",
         {"Folder Name: 9223372036854775807",
          "<br><a href=\"../9223372036854775806/i.html\">Prev</a>"}},
        {"/pics/99999999999999999999",
         true,
         true,
         true,
         true,
         "i.html",
         {"Folder Name: 99999999999999999999",
          "<br><a href=\"../9223372036854775806/i.html\">Prev</a> / "
          "<a href=\"99999999999999999999/i.html\">Large</a>"}},
        // The page of source images in the layout R/NNNNN/NNNNN.
        {"/pics/00012/00012",
         true,
         true,
         true,
         false,
         "index.html",
         {"Folder Name: 00012", "<br><a href=\"../../00011/00011/index.html\">Prev</a> / "
                                "<a href=\"../../00013/00013/index.html\">Next</a>"}},
        {"/pics/00000/00000",
         true,
         true,
         true,
         false,
         "index.html",
         {"Folder Name: 00000", "<br><a href=\"../../00001/00001/index.html\">Next</a>"}},
        // The page of reduced images links down to the page of source images.
        {"/pics/00012/00012",
         true,
         true,
         true,
         true,
         "index.html",
         {"Folder Name: 00012", "<br><a href=\"../00011/index.html\">Prev</a> / "
                                "<a href=\"../00013/index.html\">Next</a> / "
                                "<a href=\"00012/index.html\">Large</a>"}},
        // Reduced images without the second page: one level, no Large link.
        {"/pics/00012/00012",
         true,
         true,
         false,
         false,
         "index.html",
         {"Folder Name: 00012", "<br><a href=\"../00011/index.html\">Prev</a> / "
                                "<a href=\"../00013/index.html\">Next</a>"}},
        {"/pics/7 days & <more>",
         true,
         true,
         true,
         true,
         "my list.html",
         {"Folder Name: 7 days &amp; &lt;more&gt;",
          "<br><a href=\"../00006/my%20list.html\">Prev</a> / "
          "<a href=\"../00008/my%20list.html\">Next</a> / "
          "<a href=\"7%20days%20%26%20%3Cmore%3E/my%20list.html\">Large</a>"}},
        {"noseparator", false, false, false, false, "index.html", {}},
    };
    for (const Case& c : cases) {
        ListSettings settings;
        settings.NextPrevIndex = c.next;
        settings.MakeSmallImage = c.small;
        settings.MakeSmallImageAndOrgImageList = c.both;
        settings.HTMLListName = c.listName;
        Page page(settings);
        page.writer.StartPage(page.lines);
        page.writer.AddFolderLines(page.lines, c.folder, c.reduced);
        std::vector<std::string> expect = kHead;
        expect.insert(expect.end(), c.expect.begin(), c.expect.end());
        expect.push_back("<table BORDER CELLSPACING=0 CELLPADDING=0 >");
        expect.push_back("</table>");
        // Relies on the link line being the last expected line of each case that has next set.
        if (c.next)
            expect.push_back(c.expect.back()); // the link line again below the table
        expect.insert(expect.end(), {"&nbsp;", "</body>", "</html>"});
        EXPECT_EQ(Lines(page.lines), expect) << c.folder;
    }
}

// A row is closed after the given number of cells and the last may be shorter: three images in two
// columns give rows of 2 and 1. Zero and negative counts work as one column.
TEST(PageWriter, RowsFollowTheColumnCount) {
    struct Case {
        int32_t columns;
        std::vector<int> rowSizes;
    };
    const Case cases[] = {{2, {2, 1}}, {3, {3}}, {1, {1, 1, 1}}, {0, {1, 1, 1}}, {-4, {1, 1, 1}}};
    for (const Case& c : cases) {
        Page page;
        page.settings.DisplayImageSize = false;
        page.writer.StartPage(page.lines);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            page.writer.AddImageCell(page.lines, Image(name, image::ImageKind::Jpeg, 10, 10), "/f",
                                     false, c.columns, 200);
        // Each <tr> opens a new count and each <td> adds to the latest, so back() needs a row to
        // be open before the first cell.
        std::vector<int> rowSizes;
        for (const std::string& line : Lines(page.lines)) {
            if (line == "<tr>")
                rowSizes.push_back(0);
            if (line == "<td>")
                ++rowSizes.back();
        }
        EXPECT_EQ(rowSizes, c.rowSizes) << "columns " << c.columns;
        // Cells keep their order and numbers.
        std::vector<std::string> numbers;
        for (const std::string& line : Lines(page.lines))
            if (line.rfind("(", 0) == 0)
                numbers.push_back(line);
        EXPECT_EQ(numbers, (std::vector<std::string>{"(1) ", "(2) ", "(3) "}));
    }
}

TEST(PageWriter, CellLinesForEachSetting) {
    struct Case {
        const char* what;
        // Applied to the page's settings after the writer exists, so a case names only what
        // differs from the defaults. The image size line is on by default, which is why some cases
        // turn it off.
        std::function<void(ListSettings&)> set;
        ImageEntry entry;
        bool reduced;
        std::vector<std::string> cell; // between <center> and </center>
    };
    const auto info = [](ListSettings& s) { s.ImageInfo = true; };
    const Case cases[] = {
        {"GIF with animation and ImageInfo",
         info,
         Image("anim.gif", image::ImageKind::Gif, 120, 90),
         false,
         {"(1) GIF89a", "<br>Animation", "<br><img SRC=\"anim.gif\" NOSAVE>",
          "<br><a href=\"anim.gif\">anim.gif</a>", "<br>(120x90)"}},
        {"JPEG with ImageInfo",
         info,
         Image("P.JPG", image::ImageKind::Jpeg, 100, 80),
         false,
         {"(1) JFIF2", "<br>Animation", "<br><img SRC=\"P.JPG\" NOSAVE>",
          "<br><a href=\"P.JPG\">p.jpg</a>", "<br>(100x80)"}},
        {"no info shown",
         [](ListSettings& s) { s.DisplayImageSize = false; },
         Image("a.jpg", image::ImageKind::Jpeg, 100, 80),
         false,
         {"(1) ", "<br><img SRC=\"a.jpg\" NOSAVE>", "<br><a href=\"a.jpg\">a.jpg</a>"}},
        {"zoomed",
         [](ListSettings& s) { s.ZoomImage = true; },
         Image("a.jpg", image::ImageKind::Jpeg, 100, 80),
         false,
         {"(1) ", "<br><img SRC=\"a.jpg\" NOSAVE height=160 width=200>",
          "<br><a href=\"a.jpg\">a.jpg</a>", "<br>(100x80)"}},
        {"file size, date and time",
         [](ListSettings& s) {
             s.DisplayImageSize = false;
             s.DisplayFileSize = true;
             s.DisplayDateTime = true;
             // Date and time share one line of the list, with a <br> between them, so the expected
             // cell has a single entry for both.
             s.DisplayTime = true;
         },
         Image("a.jpg", image::ImageKind::Jpeg, 100, 80),
         false,
         {"(1) ", "<br><img SRC=\"a.jpg\" NOSAVE>", "<br><a href=\"a.jpg\">a.jpg</a>",
          "<br>1,234,567Byte", "<br>2000/1/5<br>09:03:08"}},
        {"date without time",
         [](ListSettings& s) {
             s.DisplayImageSize = false;
             s.DisplayDateTime = true;
         },
         Image("a.jpg", image::ImageKind::Jpeg, 100, 80),
         false,
         {"(1) ", "<br><img SRC=\"a.jpg\" NOSAVE>", "<br><a href=\"a.jpg\">a.jpg</a>",
          "<br>2000/1/5"}},
        {"reduced pass",
         [](ListSettings&) {},
         Image("BIG.JPG", image::ImageKind::Jpeg, 1600, 1200),
         true,
         {"(1) ", "<br><img SRC=\"BIG.JPG\" NOSAVE>", "<br><a href=\"00007/BIG.JPG\">big.jpg</a>",
          "<br>(1600x1200)"}},
        {"name that needs escaping",
         [](ListSettings&) {},
         Image("Ab 日本 & <\"x\">#%+.JPG", image::ImageKind::Jpeg, 100, 80),
         false,
         {"(1) ",
          "<br><img SRC=\"Ab%20%E6%97%A5%E6%9C%AC%20%26%20%3C%22x%22%3E%23%25%2B.JPG\" NOSAVE>",
          "<br><a href=\"Ab%20%E6%97%A5%E6%9C%AC%20%26%20%3C%22x%22%3E%23%25%2B.JPG\">"
          "ab \x93\xfa\x96\x7b &amp; &lt;&quot;x&quot;&gt;#%+.jpg</a>",
          "<br>(100x80)"}},
    };
    for (const Case& c : cases) {
        Page page;
        c.set(page.settings);
        // All three texts set, to show that each kind's caption reads its own text.
        ImageEntry entry = c.entry;
        entry.Probe.gifVersion = "GIF89a";
        entry.Probe.jpegType = "JFIF2";
        // With ImageInfo set, this text brings the Animation line in both the GIF and the JPEG
        // case.
        entry.Probe.gifAnimation = "NETSCAPE2.0";
        // The reduced pass puts this folder name in front of the image's link, as in
        // 00007/BIG.JPG, because that page lies one level above the source images.
        page.state.CurrentFolderName = "00007";
        page.state.ParentFolder = "/pics";
        page.writer.StartPage(page.lines);
        page.writer.AddImageCell(page.lines, entry, "/pics/00007", c.reduced, 6, 200);
        const std::vector<std::string> lines = Lines(page.lines);
        const auto begin = std::find(lines.begin(), lines.end(), "<center>");
        const auto end = std::find(lines.begin(), lines.end(), "</center>");
        // begin + 1 is only valid if <center> was found, so the test must stop otherwise. A
        // missing </center> needs no such check: the range then runs to the end of the page and
        // the comparison fails.
        ASSERT_NE(begin, lines.end()) << c.what;
        EXPECT_EQ(std::vector<std::string>(begin + 1, end), c.cell) << c.what;
    }
}

// The reduced image goes to the parent folder under the source's own name. Without
// ImageSurelyCreate a file already there is left out of the requests; with it all three names are
// requested.
TEST(PageWriter, ReducedPassRequestsOnlyMissingFilesUnlessSurelyCreate) {
    TempFolder tmp;
    // A reduced image of the size the cell asks for, made before reduced files were marked.
    ASSERT_TRUE(SaveJpegFile(Solid(200, 150, 90, 90, 90), 75, tmp / "old.jpg"));
    testsupport::MakeFolders(tmp / "dir.jpg"); // a folder of that name is no reduced file
    // Both rounds see the same files, because a request is only recorded and never creates
    // new.jpg.
    for (const bool surely : {false, true}) {
        Page page;
        page.settings.ImageSurelyCreate = surely;
        page.state.CurrentFolderName = "sub";
        page.state.ParentFolder = tmp.Path();
        page.writer.StartPage(page.lines);
        for (const char* name : {"new.jpg", "old.jpg", "dir.jpg"})
            page.writer.AddImageCell(page.lines, Image(name, image::ImageKind::Jpeg, 640, 480),
                                     tmp / "sub", true, 6, 200);
        std::vector<std::string> targets;
        for (const auto& [kind, source, w, h, target] : page.requests) {
            targets.push_back(target);
            // Cuts the temp folder and its slash off the target to get the bare name, then expects
            // the source under the same name in sub. That folder is never created, so the writer
            // must not need the source file itself.
            EXPECT_EQ(source, tmp / "sub/" + target.substr(tmp.Path().size() + 1));
            EXPECT_EQ(w, 200);
            EXPECT_EQ(h, 150);
            EXPECT_EQ(kind, image::ImageKind::Jpeg);
        }
        if (surely)
            EXPECT_EQ(targets, (std::vector<std::string>{tmp / "new.jpg", tmp / "old.jpg",
                                                         tmp / "dir.jpg"}));
        else
            EXPECT_EQ(targets, (std::vector<std::string>{tmp / "new.jpg", tmp / "dir.jpg"}));
    }
}

// The type in the caption comes from the probed kind, and the animation mark from the probe's
// animated flag. Both appear only with ImageInfo.
TEST(PageWriter, PngWebpHeicAndAvifCaptionTheirTypeAndAnimation) {
    struct Case {
        image::ImageKind kind;
        bool animated;
        bool info;
        std::vector<std::string> caption; // the lines before the image line
    };
    const Case cases[] = {
        {image::ImageKind::Png, false, true, {"(1) PNG"}},
        {image::ImageKind::Png, true, true, {"(1) PNG", "<br>Animation"}},
        {image::ImageKind::Webp, false, true, {"(1) WebP"}},
        {image::ImageKind::Webp, true, true, {"(1) WebP", "<br>Animation"}},
        {image::ImageKind::Heic, false, true, {"(1) HEIC"}},
        {image::ImageKind::Avif, false, true, {"(1) AVIF"}},
        {image::ImageKind::Webp, true, false, {"(1) "}}, // ImageInfo off: neither type nor mark
        {image::ImageKind::Avif, false, false, {"(1) "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(image::ImageKindNumber(c.kind)) +
                     (c.animated ? " animated" : "") + (c.info ? " info" : ""));
        // A reduced pass: the request of each kind is for JPEG data under the image's own name
        // in the parent folder, as for a GIF.
        Page page;
        page.settings.ImageInfo = c.info;
        page.state.CurrentFolderName = "00007";
        page.state.ParentFolder = "/pics";
        // The extension belongs to no image type, so the caption can only come from the kind. Its
        // mixed case also shows that the link text is put in lower case while the target is not.
        ImageEntry entry = Image("Pic.IMG", c.kind, 640, 480);
        entry.Probe.animated = c.animated;
        page.writer.StartPage(page.lines);
        page.writer.AddImageCell(page.lines, entry, "/pics/00007", true, 6, 200);
        const std::vector<std::string> lines = Lines(page.lines);
        const auto begin = std::find(lines.begin(), lines.end(), "<center>");
        const auto image =
            std::find(lines.begin(), lines.end(), "<br><img SRC=\"Pic.IMG\" NOSAVE>");
        ASSERT_NE(begin, lines.end());
        ASSERT_NE(image, lines.end());
        EXPECT_EQ(std::vector<std::string>(begin + 1, image), c.caption);
        // Reading one and two lines past the image stays inside the page, as the closing tags
        // still follow.
        EXPECT_EQ(*(image + 1), "<br><a href=\"00007/Pic.IMG\">pic.img</a>");
        EXPECT_EQ(*(image + 2), "<br>(640x480)");
        // Stops the test if there is no request, since the first one is read next.
        ASSERT_EQ(page.requests.size(), 1u);
        // The request carries the fitted size, 640x480 at 200 giving 200x150, and goes from the
        // folder to its parent without changing the name.
        EXPECT_EQ(page.requests[0],
                  std::make_tuple(c.kind, std::string("/pics/00007/Pic.IMG"), int64_t{200},
                                  int64_t{150}, std::string("/pics/Pic.IMG")));
    }
}
