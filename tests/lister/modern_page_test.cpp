// The modern page (PageStyle 1): names as UTF-8 page text, the document a run writes, its style
// sheet and script beside it (never over a file Ondrel did not make), and PageStyle 0 writing
// exactly the classic page.
#include "lister/core/html_text.h"
#include "lister/core/list_job.h"
#include "lister/core/modern_page_assets.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/recording_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/lister/jpeg_inspect.h"

using namespace lister;
using listertest::Fixture;
using listertest::RecordingHost;
using testsupport::Count;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(HtmlText, NamesReadBackAsThemselvesAndNeverBreakTheMarkup) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
        {"写真 ¥100‾〜.jpg", "写真 ¥100‾〜.jpg"}, // UTF-8 passes as its own bytes
        {"😀", "😀"},
        {"tab\there\nline", "tab&#9;here&#10;line"},
        {"del\x7f", "del&#127;"},
        {"raw \xff\xfe.jpg", "raw \xEF\xBF\xBD\xEF\xBF\xBD.jpg"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {"cut \xE6\x97", "cut \xEF\xBF\xBD\xEF\xBF\xBD"}, // a sequence cut short
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(HtmlText(name), text) << name;
}

namespace {

// Two pictures in `folder`, one with a name that needs escaping and percent-encoding.
void PutPictures(const std::string& folder) {
    WriteFile(folder + "/b & <c>.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(folder + "/a.gif", Fixture("gif-interlaced-120x90.gif"));
}

std::string RunOnce(const std::string& folder, int32_t pageStyle, RecordingHost& host) {
    ListJob job(host, host.profile);
    job.Settings().PageStyle = pageStyle;
    job.Settings().MaxPixel = 100;
    job.Settings().MaxColumn = 4;
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    return ReadFile(folder + "/index.html");
}

} // namespace

TEST(ModernPage, ClassicStyleWritesTheSamePageAndNothingBeside) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    PutPictures(folder);
    RecordingHost unset(folder);
    ListJob job(unset, unset.profile);
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    const std::string classic = ReadFile(folder + "/index.html");
    for (const int32_t style : {0, 2, -1}) { // only 1 asks for the modern page
        RecordingHost host(folder);
        ListJob styled(host, host.profile);
        styled.Settings().PageStyle = style;
        ASSERT_EQ(styled.RunListJob(), ListRunResult::Completed);
        EXPECT_EQ(ReadFile(folder + "/index.html"), classic) << style;
    }
    EXPECT_FALSE(Exists(folder + "/" + kModernStyleName));
    EXPECT_FALSE(Exists(folder + "/" + kModernScriptName));
}

TEST(ModernPage, WritesAnHtml5PageWithItsStyleAndScriptBeside) {
    TempFolder tmp;
    const std::string folder = tmp / "夏 & <休み>";
    PutPictures(folder);
    RecordingHost host(folder);
    const std::string page = RunOnce(folder, 1, host);

    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u);
    EXPECT_EQ(Count(page, "<meta charset=\"utf-8\">"), 1);
    EXPECT_EQ(Count(page, "name=\"viewport\""), 1);
    EXPECT_EQ(Count(page, "<title>夏 &amp; &lt;休み&gt;</title>"), 1);
    EXPECT_EQ(Count(page, "--box:100px;--columns:4"), 1);
    // Each picture: its reduced pictures at 1x and 2x the box, its box size, its name as alt
    // text, the percent-encoded link to its source (both are in the first row: no lazy loading).
    const std::string pictures =
        "../ondrel-page-images/%E5%A4%8F%20%26%20%3C%E4%BC%91%E3%81%BF%3E/";
    EXPECT_EQ(Count(page, "<a class=\"picture\" href=\"b%20%26%20%3Cc%3E.jpg\"><img src=\"" +
                              pictures + "100/b%20%26%20%3Cc%3E.jpg.jpg\" srcset=\"b%20%26%20%3Cc%3E.jpg 2x\" "
                              "width=\"100\" height=\"75\" alt=\"b &amp; &lt;c&gt;.jpg\" "
                              "decoding=\"async\">"),
              1);
    EXPECT_EQ(
        Count(page, "<img src=\"" + pictures +
                        "100/a.gif.jpg\" srcset=\"a.gif 2x\" width=\"100\" height=\"75\" alt=\"a.gif\""),
        1);
    EXPECT_EQ(Count(page, "<li id=\"p"), 2);
    EXPECT_EQ(Count(page, "<figcaption>(2)\nb &amp; &lt;c&gt;.jpg\n(160x120)</figcaption>"), 1);
    EXPECT_EQ(Count(page, "(120x90)"), 1); // the size line as the settings ask
    EXPECT_EQ(Count(page, "<br>"), 0);     // caption lines are kept apart by the style sheet
    EXPECT_EQ(Count(page, "http"), 0);     // nothing fetched from anywhere
    EXPECT_EQ(Count(page, "<link rel=\"stylesheet\" href=\"ondrel-page.css\">"), 1);
    EXPECT_EQ(Count(page, "<script src=\"ondrel-page.js\" defer></script>"), 1);
    EXPECT_EQ(ReadFile(folder + "/" + kModernStyleName), ModernStyleText());
    EXPECT_EQ(ReadFile(folder + "/" + kModernScriptName), ModernScriptText());
    EXPECT_TRUE(host.notices.empty());
    // No numbered neighbours: no Prev/Next links that lead nowhere.
    EXPECT_EQ(Count(page, "Prev"), 0);
}

// The first row of a wide window loads at once, the first picture first; every later picture
// loads lazily. The row is MaxColumn wide, whatever the count of pictures.
TEST(ModernPage, TheFirstRowLoadsAtOnceAndTheRestLazily) {
    struct Case {
        int32_t columns;
        int pictures;
    };
    for (const Case c : {Case{3, 7}, Case{4, 2}, Case{1, 3}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.pictures));
        TempFolder tmp;
        const std::string folder = tmp / "photos";
        for (int i = 0; i < c.pictures; ++i)
            WriteFile(folder + "/p" + std::to_string(i) + ".jpg", Fixture("baseline-160x120.jpg"));
        RecordingHost host(folder);
        ListJob job(host, host.profile);
        job.Settings().PageStyle = 1;
        job.Settings().MaxPixel = 100;
        job.Settings().MaxColumn = c.columns;
        ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
        const std::string page = ReadFile(folder + "/index.html");
        EXPECT_EQ(Count(page, "<img "), c.pictures);
        EXPECT_EQ(Count(page, " decoding=\"async\""), c.pictures);
        EXPECT_EQ(Count(page, " fetchpriority=\"high\""), 1);
        EXPECT_EQ(Count(page, "alt=\"p0.jpg\" fetchpriority=\"high\" decoding"), 1);
        EXPECT_EQ(Count(page, " loading=\"lazy\""), std::max(0, c.pictures - c.columns));
        for (int i = 1; i < c.pictures; ++i) {
            const std::string alt = "alt=\"p" + std::to_string(i) + ".jpg\" ";
            EXPECT_EQ(Count(page, alt + (i < c.columns ? "decoding" : "loading=\"lazy\"")), 1)
                << i;
        }
    }
}

TEST(ModernPage, AStyleOrScriptFileOndrelDidNotMakeIsLeftAndNamed) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    PutPictures(folder);
    const std::string theirs = "body { color: hotpink }\n";
    WriteFile(folder + "/" + kModernStyleName, theirs);
    std::filesystem::create_directory(folder + "/" + kModernScriptName);

    RecordingHost host(folder);
    const std::string page = RunOnce(folder, 1, host);
    EXPECT_EQ(ReadFile(folder + "/" + kModernStyleName), theirs);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + kModernScriptName));
    EXPECT_EQ(host.notices,
              (std::vector<ListNotice>{
                  {ListNoticeKind::PageFileNotOurs, folder + "/" + kModernStyleName},
                  {ListNoticeKind::PageFileNotOurs, folder + "/" + kModernScriptName}}));
    // The page carries both parts itself and names neither file.
    EXPECT_EQ(Count(page, "<style>"), 1);
    EXPECT_EQ(Count(page, "<script>"), 1);
    EXPECT_EQ(Count(page, kModernStyleName), 0);
    EXPECT_EQ(Count(page, kModernScriptName), 0);
}

TEST(ModernPage, OurOwnFilesAreRewrittenOnlyWhenTheirBytesDiffer) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    PutPictures(folder);
    const std::string style = folder + "/" + kModernStyleName;
    // An older file of ours: begins with the maker line, other bytes after it.
    WriteFile(style, std::string(ModernStyleText().substr(0, 60)) + "\nold rules\n");
    RecordingHost host(folder);
    RunOnce(folder, 1, host);
    EXPECT_EQ(ReadFile(style), ModernStyleText());
    EXPECT_TRUE(host.notices.empty());

    // Already right: left untouched, so a rerun keeps its time.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(style, old);
    RecordingHost again(folder);
    RunOnce(folder, 1, again);
    EXPECT_EQ(std::filesystem::last_write_time(style), old);
}

TEST(ModernPage, AContinuousRunLinksItsFoldersAndIndexesThem) {
    TempFolder tmp;
    for (const char* name : {"00001", "00002"})
        PutPictures(tmp / name);
    RecordingHost host(tmp / "00001");
    ListJob job(host, host.profile);
    job.Settings().PageStyle = 1;
    job.Settings().NextPrevIndex = true;
    job.Settings().ContinueMaked = true;
    ASSERT_EQ(job.RunListJob(), ListRunResult::ContinuousRunEnded);
    const std::string first = ReadFile(tmp / "00001/index.html");
    const std::string second = ReadFile(tmp / "00002/index.html");
    EXPECT_EQ(Count(first, "<a href=\"../00002/index.html\" rel=\"next\">Next</a>"), 2);
    EXPECT_EQ(Count(first, "Prev"), 0); // no 00000
    EXPECT_EQ(Count(second, "<a href=\"../00001/index.html\" rel=\"prev\">Prev</a>"), 2);
    EXPECT_EQ(Count(second, "Next"), 0); // no 00003

    // The walk ends with an index of its folders beside them, each with its first picture.
    const std::string index = ReadFile(tmp / kFolderIndexName);
    EXPECT_EQ(index.rfind("<!DOCTYPE html>", 0), 0u);
    for (const std::string name : {"00001", "00002"}) {
        const std::string link = "<a href=\"" + name + "/index.html\"><img src=\"";
        const std::size_t at = index.find(link);
        ASSERT_NE(at, std::string::npos) << index;
        const std::size_t from = at + link.size();
        const std::string cover = index.substr(from, index.find('"', from) - from);
        // The first picture of the folder (both fit the 200-pixel box: their sources).
        EXPECT_TRUE(cover == name + "/a.gif" || cover == name + "/b%20%26%20%3Cc%3E.jpg") << cover;
    }
    EXPECT_EQ(Count(index, "2 pictures"), 2);
    EXPECT_TRUE(Exists(tmp / kModernStyleName));

    // A rerun over unchanged folders rewrites no page; a file of the index's name that Ondrel
    // did not make is left and named.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(tmp / "00001/index.html", old);
    WriteFile(tmp / kFolderIndexName, "the user's own page");
    RecordingHost again(tmp / "00001");
    ListJob rerun(again, again.profile);
    rerun.Settings() = job.Settings();
    ASSERT_EQ(rerun.RunListJob(), ListRunResult::ContinuousRunEnded);
    EXPECT_EQ(std::filesystem::last_write_time(tmp / "00001/index.html"), old);
    EXPECT_EQ(ReadFile(tmp / kFolderIndexName), "the user's own page");
    EXPECT_EQ(again.notices.front(),
              (ListNotice{ListNoticeKind::PageFileNotOurs, tmp / kFolderIndexName}));
}

// The page's own reduced pictures: 1x and 2x the box in Ondrel's own folder beside the listed
// one, none in the listed folder or under the classic reduced images' names; remade on a rerun
// only when missing or older than their source; and never in a folder of that name that Ondrel
// did not make.
TEST(ModernPage, ReducedPicturesAtOneAndTwiceTheBoxLiveInAFolderOfOndrelsOwn) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    WriteFile(folder + "/big.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(folder + "/small.gif", Fixture("gif-interlaced-120x90.gif"));
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().PageStyle = 1;
    job.Settings().MaxPixel = 40; // 1x 40, 2x 80: both below the sources
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_TRUE(host.notices.empty());

    const std::string ours = tmp / "ondrel-page-images";
    EXPECT_TRUE(Exists(ours + "/.made-by-ondrel"));
    const struct {
        std::string path;
        int width, height;
    } made[] = {
        {ours + "/photos/40/big.jpg.jpg", 40, 30},
        {ours + "/photos/80/big.jpg.jpg", 80, 60},
        {ours + "/photos/40/small.gif.jpg", 40, 30},
        {ours + "/photos/80/small.gif.jpg", 80, 60},
    };
    for (const auto& picture : made) {
        const listertest::JpegFacts facts = listertest::InspectJpeg(picture.path);
        EXPECT_TRUE(facts.ok) << picture.path;
        EXPECT_EQ(facts.width, picture.width) << picture.path;
        EXPECT_EQ(facts.height, picture.height) << picture.path;
    }
    // The listed folder holds only its sources and the page's three files; the parent nothing
    // under a source's name.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"big.jpg", "small.gif", "index.html", kModernStyleName,
                                            kModernScriptName}));
    EXPECT_FALSE(Exists(tmp / "big.jpg"));
    const std::string page = ReadFile(folder + "/index.html");
    EXPECT_EQ(Count(page, "src=\"../ondrel-page-images/photos/40/big.jpg.jpg\" "
                          "srcset=\"../ondrel-page-images/photos/80/big.jpg.jpg 2x\""),
              1);

    // A rerun keeps pictures that are newer than their sources and remakes an outdated one.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(folder + "/big.jpg", old);
    std::filesystem::last_write_time(ours + "/photos/40/big.jpg.jpg", old + std::chrono::hours(1));
    std::filesystem::last_write_time(ours + "/photos/40/small.gif.jpg",
                                     old - std::chrono::hours(100));
    RecordingHost again(folder);
    ListJob rerun(again, again.profile);
    rerun.Settings() = job.Settings();
    ASSERT_EQ(rerun.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(std::filesystem::last_write_time(ours + "/photos/40/big.jpg.jpg"),
              old + std::chrono::hours(1));
    EXPECT_GT(std::filesystem::last_write_time(ours + "/photos/40/small.gif.jpg"),
              old + std::chrono::hours(24));
}

TEST(ModernPage, AFolderOfThePicturesNameThatIsNotOndrelsIsLeftAndTheSourcesShown) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    WriteFile(folder + "/big.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(tmp / "ondrel-page-images/photos/40/big.jpg.jpg", "the user's own file");
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().PageStyle = 1;
    job.Settings().MaxPixel = 40;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(ReadFile(tmp / "ondrel-page-images/photos/40/big.jpg.jpg"), "the user's own file");
    EXPECT_FALSE(Exists(tmp / "ondrel-page-images/.made-by-ondrel"));
    EXPECT_EQ(host.notices, (std::vector<ListNotice>{
                                {ListNoticeKind::PageFileNotOurs, tmp / "ondrel-page-images"}}));
    const std::string page = ReadFile(folder + "/index.html");
    EXPECT_EQ(Count(page, "<img src=\"big.jpg\" width=\"40\" height=\"30\""), 1);
    EXPECT_EQ(Count(page, "ondrel-page-images"), 0);
}

// A HEIC, which browsers do not show, is shown through a JPEG made for it even when it fits its
// box, on the page and in the viewer.
TEST(ModernPage, AHeicIsShownThroughAJpegMadeForIt) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    WriteFile(folder + "/h.heic", Fixture("heic-alpha-red-left-clear-navy-right-64x48.heic"));
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().PageStyle = 1;
    job.Settings().MoreImageTypes = true;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    const std::string made = tmp / "ondrel-page-images/photos/200/h.heic.jpg";
    const listertest::JpegFacts facts = listertest::InspectJpeg(made);
    EXPECT_TRUE(facts.ok);
    EXPECT_EQ(facts.width, 64);
    EXPECT_EQ(facts.height, 48);
    const std::string page = ReadFile(folder + "/index.html");
    const std::string url = "../ondrel-page-images/photos/200/h.heic.jpg";
    EXPECT_EQ(Count(page, "<a class=\"picture\" href=\"h.heic\" data-large=\"" + url +
                              "\"><img src=\"" + url + "\" width=\"64\" height=\"48\""),
              1)
        << page;
}

// The modern page is put in place under the rules of every list page: never through a link at
// the page's name, nor through one at its style sheet's.
TEST(ModernPage, NothingIsWrittenThroughALink) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    PutPictures(folder);
    WriteFile(tmp / "elsewhere.html", "kept");
    WriteFile(tmp / "elsewhere.css", "kept");
    std::filesystem::create_symlink(tmp / "elsewhere.html", folder + "/index.html");
    std::filesystem::create_symlink(tmp / "elsewhere.css", folder + "/" + kModernStyleName);
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().PageStyle = 1;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(ReadFile(tmp / "elsewhere.html"), "kept");
    EXPECT_EQ(ReadFile(tmp / "elsewhere.css"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/index.html"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + kModernStyleName));
    EXPECT_EQ(host.notices,
              (std::vector<ListNotice>{
                  {ListNoticeKind::PageFileNotOurs, folder + "/" + kModernStyleName},
                  {ListNoticeKind::PageNotSaved, folder + "/index.html", NotWrittenReason::Link}}));
}
