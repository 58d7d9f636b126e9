// The list job: single-folder runs, the continuous walk in both layouts, the abort test points,
// the host calls, and reduced images made by a run.
#include "lister/core/list_job.h"
#include "shared/folder_listing.h"
#include "tests/lister/file_identity.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/read_only_folder.h"
#include "tests/lister/recording_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iostream>

using namespace lister;
using listertest::FileIdentity;
using listertest::Fixture;
using listertest::IdentityOf;
using listertest::ReadOnlyFolder;
using listertest::RecordingHost;
using testsupport::Count;
using testsupport::Exists;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

std::vector<std::string> Matching(const std::vector<std::string>& events,
                                  const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) == 0)
            found.push_back(e);
    return found;
}

void PutImages(const std::string& folder) {
    WriteFile(folder + "/a.gif", Fixture("gif-interlaced-120x90.gif"));
    WriteFile(folder + "/b.txt", "not an image");
    WriteFile(folder + "/c.jpg", Fixture("baseline-160x120.jpg"));
}

} // namespace

TEST(ListJob, SingleFolderListsImagesInOrderAndDrivesTheHost) {
    TempFolder tmp;
    const std::string folder = tmp / "pics/holiday";
    PutImages(folder);
    WriteFile(folder + "/photo.gif", Fixture("baseline-160x120.jpg")); // JPEG data: a JPEG
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().ImageInfo = true;
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_FALSE(job.Running());

    const std::string page = ReadFile(folder + "/index.html");
    EXPECT_NE(page.find("Folder Name: holiday\r\n"), std::string::npos);
    EXPECT_NE(page.find("(1) GIF89a\r\n"), std::string::npos);
    EXPECT_NE(page.find("<br><a href=\"a.gif\">a.gif</a>"), std::string::npos);
    EXPECT_NE(page.find("(2) JFIF\r\n<br><img SRC=\"c.jpg\""), std::string::npos);
    EXPECT_NE(page.find("(3) JFIF\r\n<br><img SRC=\"photo.gif\""), std::string::npos);
    EXPECT_EQ(page.find("b.txt"), std::string::npos);
    EXPECT_EQ(Count(page, "<td>"), 3);

    // Gauge: 0 of 4 entries, then the index of each image, then where the loop ended.
    EXPECT_EQ(Matching(host.events, "progress"),
              (std::vector<std::string>{"progress 0/4", "progress 0/4", "progress 2/4",
                                        "progress 3/4", "progress 4/4"}));
    EXPECT_EQ(host.events.front(), "run started");
    EXPECT_EQ(host.events.back(), "run finished");
    EXPECT_EQ(host.pumps, 4); // once per entry, skipped ones included
    EXPECT_EQ(Matching(host.events, "image c.jpg"),
              (std::vector<std::string>{"image c.jpg 160 120 1169"}));
    EXPECT_EQ(host.images.size(), 3u);
    EXPECT_TRUE(host.notices.empty());
    EXPECT_TRUE(host.runFolders.empty());
}

TEST(ListJob, EmptyFolderGetsAPageWithAnEmptyTable) {
    TempFolder tmp;
    MakeFolders(tmp / "empty");
    RecordingHost host(tmp / "empty");
    ListJob job(host, host.profile);
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    const std::string page = ReadFile(tmp / "empty/index.html");
    EXPECT_NE(page.find("<table BORDER CELLSPACING=0 CELLPADDING=0 >\r\n</table>\r\n"),
              std::string::npos);
}

TEST(ListJob, SingleFolderThatIsNotThereIsRefused) {
    TempFolder tmp;
    RecordingHost host(tmp / "gone");
    ListJob job(host, host.profile);
    EXPECT_EQ(job.RunListJob(), ListRunResult::FolderNotOpened);
    EXPECT_TRUE(host.events.empty());
}

TEST(ListJob, ContinuousWalkWithoutReducedImages) {
    struct Case {
        std::vector<std::string> folders; // under the root
        std::string start;
        std::vector<std::string> visited;
        std::string missing;
    };
    const Case cases[] = {
        {{"00003", "00004", "00005", "00007"}, "00003", {"00003", "00004", "00005"}, "00006"},
        {{"00000", "00001"}, "abc", {"00000", "00001"}, "00002"},      // no number: starts at 0
        {{"99999", "100000"}, "99999", {"99999", "100000"}, "100001"}, // wider than five digits
        {{"00001"}, "x", {}, "00000"}, // the start number's folder is missing
        // Past 2^31 the walk reads and counts the numbers in full.
        {{"2147483647", "2147483648", "2147483649"},
         "2147483648",
         {"2147483648", "2147483649"},
         "2147483650"},
        // The last 64-bit number ends the walk: there is none after it to look for. A longer
        // digit run starts there.
        {{"9223372036854775806", "9223372036854775807"},
         "9223372036854775806",
         {"9223372036854775806", "9223372036854775807"},
         "9223372036854775808"},
        {{"9223372036854775807"},
         "99999999999999999999",
         {"9223372036854775807"},
         "9223372036854775808"},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        for (const std::string& f : c.folders)
            PutImages(tmp / f);
        MakeFolders(tmp / c.start);
        RecordingHost host(tmp / c.start);
        ListJob job(host, host.profile);
        job.Settings().ContinueMaked = true;
        EXPECT_EQ(job.RunListJob(), ListRunResult::ContinuousRunEnded) << c.start;

        std::vector<std::string> expected;
        for (const std::string& f : c.visited)
            expected.push_back(tmp / f);
        EXPECT_EQ(host.runFolders, expected) << c.start;
        for (const std::string& f : c.visited)
            EXPECT_TRUE(Exists(tmp / (f + "/index.html"))) << f;
        EXPECT_EQ(host.notices,
                  (std::vector<ListNotice>{{ListNoticeKind::ContinuousRunEnded, tmp / c.missing}}));
        EXPECT_EQ(host.CurrentFolder(), expected.empty() ? tmp / c.start : expected.back());
    }
}

TEST(ListJob, ContinuousWalkWithReducedImagesUsesTheNestedLayout) {
    TempFolder tmp;
    PutImages(tmp / "00003/00003");
    PutImages(tmp / "00004/00004");
    MakeFolders(tmp / "00005"); // outer folder only: the walk stops here
    PutImages(tmp / "00006/00006");
    RecordingHost host(tmp / "00003/00003");
    ListJob job(host, host.profile);
    job.Settings().ContinueMaked = true;
    job.Settings().MakeSmallImage = true;
    job.Settings().NextPrevIndex = true;
    EXPECT_EQ(job.RunListJob(), ListRunResult::ContinuousRunEnded);

    EXPECT_EQ(host.runFolders,
              (std::vector<std::string>{tmp / "00003/00003", tmp / "00004/00004"}));
    EXPECT_EQ(host.notices,
              (std::vector<ListNotice>{{ListNoticeKind::ContinuousRunEnded, tmp / "00005/00005"}}));
    // Each folder is recorded as it is taken up, before its first pass begins; the file keeps
    // the last.
    const std::string n3 = tmp / "00003/00003", n4 = tmp / "00004/00004";
    std::vector<std::string> walk;
    for (std::size_t i = 0; i < host.events.size(); ++i) {
        const std::string& e = host.events[i];
        if (e.rfind("folder ", 0) == 0 || e.rfind("notice ", 0) == 0)
            walk.push_back(e);
        if (e.rfind("rundir ", 0) == 0)
            walk.push_back(e + (i + 1 < host.events.size() ? ", then " + host.events[i + 1] : ""));
    }
    EXPECT_EQ(walk,
              (std::vector<std::string>{"folder " + n3, "rundir " + n3 + ", then progress 0/3",
                                        "folder " + n4, "rundir " + n4 + ", then progress 0/3",
                                        "notice run-ended " + (tmp / "00005/00005")}));
    EXPECT_EQ(ReadFile(host.profile.FileName()), "[Parameters]\r\nRunDir=" + n4 + "\r\n");
    for (const char* n : {"00003", "00004"}) {
        const std::string outer = tmp / n;
        const std::string reduced = ReadFile(outer + "/index.html");
        EXPECT_NE(reduced.find("<br><a href=\"" + std::string(n) + "/c.jpg\">c.jpg</a>"),
                  std::string::npos);
        EXPECT_NE(reduced.find("<a href=\"" + std::string(n) + "/index.html\">Large</a>"),
                  std::string::npos);
        const std::string full = ReadFile(outer + "/" + n + "/index.html");
        EXPECT_NE(full.find("<br><a href=\"c.jpg\">c.jpg</a>"), std::string::npos);
        EXPECT_NE(full.find("href=\"../../"), std::string::npos);
        // Reduced copies beside the page, JPEG data also for the GIF.
        EXPECT_EQ(ReadFile(outer + "/a.gif").substr(0, 2), "\xff\xd8");
        EXPECT_EQ(ReadFile(outer + "/c.jpg").substr(0, 2), "\xff\xd8");
    }
    EXPECT_FALSE(Exists(tmp / "00006/index.html"));
}

TEST(ListJob, ContinuousWalkWithReducedImagesStopsAfterTheLastNumber) {
    TempFolder tmp;
    const std::string last = "9223372036854775807";
    PutImages(tmp / (last + "/" + last));
    RecordingHost host(tmp / (last + "/" + last));
    ListJob job(host, host.profile);
    job.Settings().ContinueMaked = true;
    job.Settings().MakeSmallImage = true;
    EXPECT_EQ(job.RunListJob(), ListRunResult::ContinuousRunEnded);
    EXPECT_EQ(host.runFolders, (std::vector<std::string>{tmp / (last + "/" + last)}));
    EXPECT_EQ(host.notices,
              (std::vector<ListNotice>{{ListNoticeKind::ContinuousRunEnded,
                                        tmp / "9223372036854775808/9223372036854775808"}}));
    EXPECT_TRUE(Exists(tmp / (last + "/index.html")));
}

TEST(ListJob, ContinuousWalkRefusesPathsTooShallow) {
    {
        RecordingHost host("/00003"); // one level: the nested layout needs two
        ListJob job(host, host.profile);
        job.Settings().ContinueMaked = true;
        job.Settings().MakeSmallImage = true;
        EXPECT_EQ(job.RunListJob(), ListRunResult::TooFewLevels);
        EXPECT_EQ(host.notices, (std::vector<ListNotice>{
                                    {ListNoticeKind::TooFewLevelsWithReducedImages, "/00003"}}));
        EXPECT_TRUE(host.runFolders.empty());
    }
    {
        RecordingHost host("00003"); // no separator at all
        ListJob job(host, host.profile);
        job.Settings().ContinueMaked = true;
        EXPECT_EQ(job.RunListJob(), ListRunResult::TooFewLevels);
        EXPECT_EQ(host.notices, (std::vector<ListNotice>{{ListNoticeKind::TooFewLevels, "00003"}}));
        EXPECT_FALSE(Exists(host.profile.FileName()));
    }
}

TEST(ListJob, AbortIsSeenOnlyAtItsTestPoints) {
    TempFolder tmp;
    const std::string folder = tmp / "pics/00001";
    WriteFile(folder + "/a.txt", "text");
    WriteFile(folder + "/b.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(folder + "/c.jpg", Fixture("baseline-160x120.jpg"));
    WriteFile(folder + "/d.jpg", Fixture("baseline-160x120.jpg"));

    {
        // Requested while idle: the pass clears it and the run goes to its end.
        RecordingHost host(folder);
        ListJob job(host, host.profile);
        job.RequestAbort();
        EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
        EXPECT_EQ(Count(ReadFile(folder + "/index.html"), "<td>"), 3);
    }
    {
        // Requested on a skipped entry: seen after the next image is added.
        std::filesystem::remove(folder + "/index.html");
        RecordingHost host(folder);
        ListJob job(host, host.profile);
        host.onPump = [&](int pump) {
            if (pump == 1)
                job.RequestAbort();
        };
        EXPECT_EQ(job.RunListJob(), ListRunResult::Aborted);
        const std::string page = ReadFile(folder + "/index.html");
        EXPECT_EQ(Count(page, "<td>"), 1); // partial page saved
        EXPECT_NE(page.find("</table>\r\n&nbsp;\r\n</body>\r\n</html>\r\n"), std::string::npos);
        EXPECT_EQ(Matching(host.events, "progress").back(), "progress 1/4");
        EXPECT_EQ(host.events.back(), "run finished");
    }
    {
        // During the first pass with reduced images: the second pass does not run.
        TempFolder out;
        const std::string f = out / "pics/00001";
        WriteFile(f + "/b.jpg", Fixture("baseline-160x120.jpg"));
        WriteFile(f + "/c.jpg", Fixture("baseline-160x120.jpg"));
        RecordingHost host(f);
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        host.onPump = [&](int pump) {
            if (pump == 1)
                job.RequestAbort();
        };
        EXPECT_EQ(job.RunListJob(), ListRunResult::Aborted);
        // Seen while the first reduced image was awaited: it was never made, so the saved page
        // has no cell for it.
        EXPECT_EQ(Count(ReadFile(out / "pics/index.html"), "<td>"), 0);
        EXPECT_FALSE(Exists(out / "pics/b.jpg") || Exists(out / "pics/c.jpg"));
        EXPECT_FALSE(Exists(f + "/index.html"));
        EXPECT_EQ(job.PassesRun(), 1);
    }
    {
        // During a continuous run: the walk ends without its message.
        TempFolder walk;
        for (const char* n : {"00001", "00002", "00003"})
            WriteFile(walk / (std::string(n) + "/x.jpg"), Fixture("baseline-160x120.jpg"));
        RecordingHost host(walk / "00001");
        ListJob job(host, host.profile);
        job.Settings().ContinueMaked = true;
        host.onPump = [&](int pump) {
            if (pump == 2)
                job.RequestAbort();
        };
        EXPECT_EQ(job.RunListJob(), ListRunResult::Aborted);
        EXPECT_EQ(host.runFolders, (std::vector<std::string>{walk / "00001", walk / "00002"}));
        EXPECT_TRUE(host.notices.empty());
        EXPECT_FALSE(Exists(walk / "00003/index.html"));
    }
}

TEST(ListJob, ASecondStartDuringARunIsRefused) {
    TempFolder tmp;
    PutImages(tmp / "f");
    RecordingHost host(tmp / "f");
    ListJob job(host, host.profile);
    std::vector<ListRunResult> inner;
    host.onPump = [&](int) {
        EXPECT_TRUE(job.Running());
        inner.push_back(job.RunListJob());
    };
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(inner, std::vector<ListRunResult>(3, ListRunResult::AlreadyRunning));
    EXPECT_EQ(job.PassesRun(), 1);
}

TEST(ListJob, ReducedRunMakesJpegCopiesAndReusesThemUnlessSurelyCreate) {
    TempFolder tmp;
    const std::string folder = tmp / "album";
    PutImages(folder);
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().MakeSmallImage = true;
    job.Settings().MaxPixel = 100;
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_TRUE(Exists(tmp / "index.html"));     // page of reduced images above
    EXPECT_TRUE(Exists(folder + "/index.html")); // page of source images
    EXPECT_EQ(Matching(host.events, "preview"),
              (std::vector<std::string>{"preview 100x75", "preview 100x75"}));
    const std::string made = ReadFile(tmp / "c.jpg");
    // Marked as ours, with its source's size.
    EXPECT_NE(made.find("Ondrel reduced image; source " +
                        std::to_string(std::filesystem::file_size(folder + "/c.jpg")) + " bytes"),
              std::string::npos);

    // Second run: the existing copies stay as they are, the same files untouched.
    const FileIdentity first = IdentityOf(tmp / "c.jpg");
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(IdentityOf(tmp / "c.jpg"), first);
    EXPECT_TRUE(host.notices.empty());
    job.Settings().ImageSurelyCreate = true;
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_NE(IdentityOf(tmp / "c.jpg").inode, first.inode); // written again
    EXPECT_EQ(ReadFile(tmp / "c.jpg"), made);
}

TEST(ListJob, AReducedFileThatCannotBeSavedGivesOneMessagePerImage) {
    // The tests run as root, for whom a read-only folder does not stop writes. A folder standing
    // where each reduced file must go makes the save fail the same way (the rename over it fails)
    // while the page beside it can still be written.
    TempFolder tmp;
    const std::string folder = tmp / "album";
    PutImages(folder);
    MakeFolders(tmp / "a.gif");
    MakeFolders(tmp / "c.jpg");
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().MakeSmallImage = true;
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(host.notices,
              (std::vector<ListNotice>{{ListNoticeKind::ReducedImageNotSaved, tmp / "a.gif"},
                                       {ListNoticeKind::ReducedImageNotSaved, tmp / "c.jpg"}}));
    EXPECT_EQ(job.SaveFailures(), 2);
    EXPECT_EQ(Count(ReadFile(tmp / "index.html"), "<td>"), 2);
    EXPECT_TRUE(Exists(folder + "/index.html"));
}

TEST(ListJob, UndecodableSourcesMakeNoFileAndAreNamed) {
    TempFolder tmp;
    const std::string folder = tmp / "album";
    WriteFile(folder + "/broken.gif", Fixture("gif-cut-short-with-trailer.gif"));
    WriteFile(folder + "/deep.jpg", Fixture("jpeg-12bit-precision.jpg"));
    WriteFile(folder + "/good.jpg", Fixture("baseline-160x120.jpg"));
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().MakeSmallImage = true;
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    // Each reduced image not made is named, and the run counts as not wholly done.
    EXPECT_EQ(host.notices,
              (std::vector<ListNotice>{{ListNoticeKind::ReducedImageNotSaved, tmp / "broken.gif",
                                        NotWrittenReason::SourceUnusable},
                                       {ListNoticeKind::ReducedImageNotSaved, tmp / "deep.jpg",
                                        NotWrittenReason::SourceUnusable}}));
    EXPECT_EQ(job.LastRunFailures().reducedImagesNotSaved, 2);
    EXPECT_TRUE(job.LastRunFailures().Any());
    EXPECT_EQ(job.SaveFailures(), 0);
    EXPECT_FALSE(Exists(tmp / "broken.gif"));
    EXPECT_FALSE(Exists(tmp / "deep.jpg"));
    EXPECT_TRUE(Exists(tmp / "good.jpg"));
    // The cells are written all the same, naming the reduced files.
    EXPECT_EQ(Count(ReadFile(tmp / "index.html"), "<td>"), 3);
}

TEST(ListJob, APageThatCannotBeWrittenIsNamedCountedAndLeavesTheFolderAsItWas) {
    struct Case {
        std::string what;
        std::string folder;   // the listed folder
        std::string pageName; // HTMLListName
    };
    TempFolder tmp;
    // A folder standing where the page goes.
    PutImages(tmp / "taken");
    MakeFolders(tmp / "taken/index.html");
    // A page name longer than a file name may be.
    PutImages(tmp / "named");
    const std::string longName = std::string(251, 'n') + ".html";
    // A folder path so long that the page's path is beyond what the system takes in one call.
    // The atomic writer names the page relative to its open folder, so this page is written.
    std::string deep = tmp / "deep";
    while (deep.size() + 201 < PATH_MAX - 6)
        deep += "/" + std::string(200, 'd');
    deep += "/" + std::string(PATH_MAX - 6 - deep.size() - 1, 'e');
    MakeFolders(deep);
    // A folder that refuses new files.
    PutImages(tmp / "locked");
    ReadOnlyFolder locked;
    const bool haveLocked = locked.Make(tmp / "locked");

    std::vector<Case> cases = {{"folder named like the page", tmp / "taken", "index.html"},
                               {"page name too long", tmp / "named", longName}};
    if (haveLocked)
        cases.push_back({"read-only folder", tmp / "locked", "index.html"});
    else
        std::cout << "[   NOTE   ] no read-only folder case: cannot mount here\n";

    for (const Case& c : cases) {
        const std::string page = c.folder + "/" + c.pageName;
        RecordingHost host(c.folder);
        ListJob job(host, host.profile);
        job.Settings().HTMLListName = c.pageName;
        EXPECT_EQ(job.RunListJob(), ListRunResult::Completed) << c.what;
        EXPECT_EQ(host.notices, (std::vector<ListNotice>{{ListNoticeKind::PageNotSaved, page}}))
            << c.what;
        EXPECT_EQ(job.LastRunFailures().pagesNotSaved, 1) << c.what;
        EXPECT_EQ(job.LastRunFailures().firstPageNotSaved, page) << c.what;
        EXPECT_EQ(job.LastRunFailures().reducedImagesNotSaved, 0) << c.what;
        EXPECT_TRUE(job.LastRunFailures().Any()) << c.what;
        EXPECT_EQ(host.events.back(), "run finished") << c.what;
        // Nothing was left behind: no page, no temporary file.
        const auto left = shared::ListFolder(c.folder, shared::FolderListing::FilesAndFolders);
        ASSERT_TRUE(left) << c.what;
        for (const shared::FolderEntry& entry : *left)
            EXPECT_TRUE(entry.name == "a.gif" || entry.name == "b.txt" || entry.name == "c.jpg" ||
                        (entry.name == "index.html" && entry.isFolder))
                << c.what << ": " << entry.name;
    }

    RecordingHost deepHost(deep);
    ListJob deepJob(deepHost, deepHost.profile);
    EXPECT_EQ(deepJob.RunListJob(), ListRunResult::Completed);
    EXPECT_TRUE(deepHost.notices.empty());
    EXPECT_FALSE(deepJob.LastRunFailures().Any());
    const auto deepEntries = shared::ListFolder(deep, shared::FolderListing::FilesAndFolders);
    ASSERT_TRUE(deepEntries);
    EXPECT_TRUE(std::any_of(deepEntries->begin(), deepEntries->end(), [](const auto& entry) {
        return entry.name == "index.html" && !entry.isFolder;
    }));
}

TEST(ListJob, PagesNotWrittenDoNotStopAContinuousRunAndAreCountedPerRun) {
    TempFolder tmp;
    for (const char* n : {"00001", "00002", "00003"})
        PutImages(tmp / n);
    MakeFolders(tmp / "00001/index.html");
    MakeFolders(tmp / "00003/index.html");
    RecordingHost host(tmp / "00001");
    ListJob job(host, host.profile);
    job.Settings().ContinueMaked = true;
    EXPECT_EQ(job.RunListJob(), ListRunResult::ContinuousRunEnded);
    EXPECT_EQ(host.notices,
              (std::vector<ListNotice>{{ListNoticeKind::PageNotSaved, tmp / "00001/index.html"},
                                       {ListNoticeKind::PageNotSaved, tmp / "00003/index.html"},
                                       {ListNoticeKind::ContinuousRunEnded, tmp / "00004"}}));
    EXPECT_EQ(job.LastRunFailures().pagesNotSaved, 2);
    EXPECT_EQ(job.LastRunFailures().firstPageNotSaved, tmp / "00001/index.html");
    EXPECT_EQ(Count(ReadFile(tmp / "00002/index.html"), "<td>"), 2);

    // The next run starts with a clean count.
    std::filesystem::remove(tmp / "00001/index.html");
    std::filesystem::remove(tmp / "00003/index.html");
    host.SetCurrentFolder(tmp / "00001");
    EXPECT_EQ(job.RunListJob(), ListRunResult::ContinuousRunEnded);
    EXPECT_FALSE(job.LastRunFailures().Any());
    EXPECT_EQ(job.LastRunFailures().firstPageNotSaved, "");
    EXPECT_TRUE(Exists(tmp / "00003/index.html"));
}

TEST(ListJob, ReducedFilesReplaceTheirSourcesOnlyInAFolderThatIsItsOwnParent) {
    TempFolder tmp;
    MakeFolders(tmp / "pics/album");
    std::filesystem::create_directory_symlink(".", tmp / "pics/here");     // leads back to pics
    std::filesystem::create_directory_symlink("album", tmp / "pics/link"); // a folder of its own
    const struct {
        std::string folder;
        bool replaces;
    } cases[] = {
        {"/", true},      // the root: its parent is the root again
        {"00003", true},  // no separator: the name is its own parent
        {"/pics", false}, // one level: the reduced files go to the root
        {tmp / "pics/album", false},
        {tmp / "pics/here", true},
        {tmp / "pics/link", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReducedFilesReplaceSources(c.folder), c.replaces) << c.folder;
}

TEST(ListJob, ARunWithReducedImagesInAFolderThatIsItsOwnParentIsRefused) {
    // tmp/album/here leads back to tmp/album: listed there, each reduced file would go over its
    // source, as in the root folder.
    TempFolder tmp;
    PutImages(tmp / "album");
    std::filesystem::create_directory_symlink(".", tmp / "album/here");
    const std::string source = ReadFile(tmp / "album/c.jpg");
    {
        RecordingHost host(tmp / "album/here");
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        job.Settings().ImageSurelyCreate = true;
        EXPECT_EQ(job.RunListJob(), ListRunResult::ReducedImagesOverSources);
        EXPECT_EQ(host.notices, (std::vector<ListNotice>{{ListNoticeKind::ReducedImagesOverSources,
                                                          tmp / "album/here"}}));
        EXPECT_TRUE(Matching(host.events, "image").empty());
        EXPECT_EQ(job.PassesRun(), 0);
    }
    EXPECT_EQ(ReadFile(tmp / "album/c.jpg"), source);
    EXPECT_FALSE(Exists(tmp / "album/index.html"));
    {
        // The walk refuses at the folder that would do it, before taking it up.
        PutImages(tmp / "00001/00001");
        PutImages(tmp / "00002");
        std::filesystem::create_directory_symlink(".", tmp / "00002/00002");
        RecordingHost host(tmp / "00001/00001");
        ListJob job(host, host.profile);
        job.Settings().ContinueMaked = true;
        job.Settings().MakeSmallImage = true;
        job.Settings().ImageSurelyCreate = true;
        EXPECT_EQ(job.RunListJob(), ListRunResult::ReducedImagesOverSources);
        EXPECT_EQ(host.runFolders, (std::vector<std::string>{tmp / "00001/00001"}));
        EXPECT_EQ(host.notices, (std::vector<ListNotice>{{ListNoticeKind::ReducedImagesOverSources,
                                                          tmp / "00002/00002"}}));
        EXPECT_EQ(ReadFile(tmp / "00002/c.jpg"), source);
        EXPECT_FALSE(Exists(tmp / "00002/index.html"));
        EXPECT_TRUE(Exists(tmp / "00001/index.html"));
    }
}
