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

#include <filesystem>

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
    // Each picture: its box size, its name as alt text, lazy loading, the percent-encoded link.
    EXPECT_EQ(Count(page, "<img src=\"b%20%26%20%3Cc%3E.jpg\" width=\"100\" height=\"75\" "
                          "alt=\"b &amp; &lt;c&gt;.jpg\" loading=\"lazy\" decoding=\"async\">"),
              1);
    EXPECT_EQ(Count(page, "<img src=\"a.gif\" width=\"100\" height=\"75\" alt=\"a.gif\""), 1);
    EXPECT_EQ(Count(page, "<li id=\"p"), 2);
    EXPECT_EQ(Count(page, "(120x90)"), 1); // the size line as the settings ask
    EXPECT_EQ(Count(page, "http"), 0);     // nothing fetched from anywhere
    EXPECT_EQ(Count(page, "<link rel=\"stylesheet\" href=\"ondrel-page.css\">"), 1);
    EXPECT_EQ(Count(page, "<script src=\"ondrel-page.js\" defer></script>"), 1);
    EXPECT_EQ(ReadFile(folder + "/" + kModernStyleName), ModernStyleText());
    EXPECT_EQ(ReadFile(folder + "/" + kModernScriptName), ModernScriptText());
    EXPECT_TRUE(host.notices.empty());
    // No numbered neighbours: no Prev/Next links that lead nowhere.
    EXPECT_EQ(Count(page, "Prev"), 0);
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

TEST(ModernPage, PrevAndNextLinkOnlyToNumberedFoldersThatAreThere) {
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
}
