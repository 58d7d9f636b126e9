// The list job on real folders as people keep them: links where pages and reduced images go
// (there before the job or put there during it), page names that name other files, the user's
// own files where reduced images go, numbered folders that lead back to listed ones, reduced
// images reused only while they show their source, and MaxPixel values no reduced image can have.
// Whatever the job does not write stays as it was, byte for byte, and is named.
#include "image/codec/jpeg_encode.h"
#include "lister/core/list_job.h"
#include "tests/lister/file_identity.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/jpeg_inspect.h"
#include "tests/lister/recording_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace lister;
using namespace image;
using listertest::Fixture;
using listertest::IdentityOf;
using listertest::RecordingHost;
using listertest::Solid;
using testsupport::Count;
using testsupport::Exists;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

constexpr char kVictim[] = "the user's own file, never to be written\n";

void PutImages(const std::string& folder) {
    WriteFile(folder + "/a.gif", Fixture("gif-interlaced-120x90.gif"));
    WriteFile(folder + "/b.txt", "not an image");
    WriteFile(folder + "/c.jpg", Fixture("baseline-160x120.jpg"));
}

std::string LinkText(const std::string& link) {
    char buffer[4096];
    const ssize_t got = readlink(link.c_str(), buffer, sizeof buffer);
    return got < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(got));
}

bool IsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The notices of things not written, as (kind, path, reason).
std::vector<ListNotice> NotWritten(const RecordingHost& host) {
    std::vector<ListNotice> found;
    for (const ListNotice& n : host.notices)
        if (n.kind == ListNoticeKind::PageNotSaved ||
            n.kind == ListNoticeKind::ReducedImageNotSaved)
            found.push_back(n);
    return found;
}

ListNotice PageLeft(const std::string& path, NotWrittenReason reason) {
    return {ListNoticeKind::PageNotSaved, path, reason};
}
ListNotice ReducedLeft(const std::string& path, NotWrittenReason reason) {
    return {ListNoticeKind::ReducedImageNotSaved, path, reason};
}

void SetTime(const std::string& path, int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

// Item: a link at every place a run with reduced images and both pages writes, there before the
// run or put there while it runs; with and without ImageSurelyCreate.
TEST(NeverDestroy, ALinkWhereAPageOrAReducedImageGoesIsLeftAndNamed) {
    for (const bool planted : {false, true}) {
        for (const bool surely : {false, true}) {
            SCOPED_TRACE(std::string(planted ? "planted during the run" : "there before") +
                         (surely ? ", ImageSurelyCreate" : ""));
            TempFolder tmp;
            const std::string folder = tmp / "pics/album";
            PutImages(folder);
            WriteFile(tmp / "victim.txt", kVictim);
            // Where the run writes: the reduced images and their page in pics, the page of the
            // source images in album. The reduced a.gif leads to the source itself, c.jpg to a
            // file of the user's, both pages nowhere (a dangling link would create its target).
            const std::vector<std::pair<std::string, std::string>> links = {
                {tmp / "pics/a.gif", "album/a.gif"},
                {tmp / "pics/c.jpg", "../victim.txt"},
                {tmp / "pics/index.html", "../created-by-the-page.html"},
                {folder + "/index.html", "../../victim.txt"},
            };
            const auto plant = [&] {
                for (const auto& [link, text] : links)
                    ASSERT_EQ(symlink(text.c_str(), link.c_str()), 0) << link;
            };
            RecordingHost host(folder);
            if (planted) {
                // Once the first cell is being written: every reduced image has been planned and
                // is being made, none is in place yet.
                host.onPump = [&](int) {
                    if (!host.images.empty() && !IsLink(links.front().first))
                        plant();
                };
            } else {
                plant();
            }
            const std::string source = ReadFile(folder + "/a.gif");
            ListJob job(host, host.profile);
            job.Settings().MakeSmallImage = true;
            job.Settings().ImageSurelyCreate = surely;
            EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);

            for (const auto& [link, text] : links) {
                EXPECT_TRUE(IsLink(link)) << link;
                EXPECT_EQ(LinkText(link), text) << link;
            }
            EXPECT_EQ(ReadFile(tmp / "victim.txt"), kVictim);
            EXPECT_EQ(ReadFile(folder + "/a.gif"), source);
            EXPECT_FALSE(Exists(tmp / "created-by-the-page.html"));
            using R = NotWrittenReason;
            EXPECT_EQ(NotWritten(host),
                      (std::vector<ListNotice>{ReducedLeft(tmp / "pics/a.gif", R::Link),
                                               ReducedLeft(tmp / "pics/c.jpg", R::Link),
                                               PageLeft(tmp / "pics/index.html", R::Link),
                                               PageLeft(folder + "/index.html", R::Link)}));
            EXPECT_EQ(job.LastRunFailures().pagesNotSaved, 2);
            EXPECT_EQ(job.LastRunFailures().reducedImagesNotSaved, 2);
            EXPECT_EQ(job.SaveFailures(), 0);
            // Nothing else was left in either folder (no temporary file).
            for (const std::string& where : {tmp / "pics", folder}) {
                int entries = 0;
                for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(where))
                    ++entries;
                EXPECT_EQ(entries, 4)
                    << where; // pics: album, the three links; album: its own three and the link
            }
        }
    }
}

// Links put at every reduced image's place while the workers make them, as many as there are
// images: none is written through, whichever worker made it.
TEST(NeverDestroy, LinksPlantedWhileManyWorkersMakeReducedImagesAreAllLeft) {
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(std::to_string(jobs) + " workers");
        TempFolder tmp;
        const std::string folder = tmp / "pics/album";
        constexpr int kImages = 40;
        for (int i = 0; i < kImages; ++i)
            WriteFile(folder + "/img" + std::to_string(i) + ".jpg",
                      Fixture("baseline-160x120.jpg"));
        MakeFolders(tmp / "elsewhere");
        bool planted = false;
        RecordingHost host(folder);
        host.onPump = [&](int) {
            if (planted || host.images.empty())
                return;
            planted = true;
            for (int i = 0; i < kImages; ++i) {
                const std::string name = "img" + std::to_string(i) + ".jpg";
                ASSERT_EQ(symlink(("../elsewhere/" + name).c_str(), (tmp / "pics/" + name).c_str()),
                          0);
            }
        };
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        job.Settings().ImageSurelyCreate = true;
        job.Settings().Jobs = jobs;
        EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
        ASSERT_TRUE(planted);
        int entries = 0;
        for ([[maybe_unused]] const auto& e :
             std::filesystem::directory_iterator(tmp / "elsewhere"))
            ++entries;
        EXPECT_EQ(entries, 0); // nothing came through a link
        for (int i = 0; i < kImages; ++i)
            EXPECT_TRUE(IsLink(tmp / ("pics/img" + std::to_string(i) + ".jpg"))) << i;
        EXPECT_EQ(job.LastRunFailures().reducedImagesNotSaved, kImages);
        EXPECT_EQ(Count(ReadFile(tmp / "pics/index.html"), "<td>"), kImages);
    }
}

// Item: a page name that names an image the pass lists, a name with a folder part, the empty
// name, and an existing file that is not an HTML page; an HTML page of any origin is replaced.
TEST(NeverDestroy, APageNameThatWouldReplaceAnotherFileIsRefused) {
    using R = NotWrittenReason;
    struct Case {
        const char* what;
        std::string pageName;
        bool reduced;
        std::string existing; // what stands at the page's place before the run ("" nothing)
        std::optional<R> refused;
    };
    const std::string otherPage = "<!DOCTYPE html>\n<html><body>someone's page</body></html>\n";
    const Case cases[] = {
        {"named like an image", "c.jpg", false, "", R::NamesListedImage},
        {"named like an image, reduced pass", "c.jpg", true, "", R::NamesListedImage},
        {"named like a GIF in other letter case is another file", "A.GIF", false, "", {}},
        {"into the parent folder", "../up.html", false, "", R::NameRefused},
        {"into a sub-folder", "sub/index.html", false, "", R::NameRefused},
        {"empty", "", false, "", R::NameRefused},
        {"a text file of the user's", "notes.txt", false, kVictim, R::NotOurs},
        {"a JPEG of the user's, reduced pass", "photo.jpg", true, Fixture("baseline-160x120.jpg"),
         R::NotOurs},
        {"another program's HTML page", "index.html", false, otherPage, {}},
        {"an empty file", "index.html", false, "-", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const std::string folder = tmp / "album";
        PutImages(folder);
        MakeFolders(folder + "/sub");
        const std::string pageFolder = c.reduced ? tmp.Path() : folder;
        const std::string page = pageFolder + "/" + c.pageName;
        if (!c.existing.empty())
            WriteFile(page, c.existing == "-" ? "" : c.existing);
        const std::string image = ReadFile(folder + "/c.jpg");
        RecordingHost host(folder);
        ListJob job(host, host.profile);
        job.Settings().HTMLListName = c.pageName;
        job.Settings().MakeSmallImage = c.reduced;
        job.Settings().MakeSmallImageAndOrgImageList = false;
        EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
        EXPECT_EQ(ReadFile(folder + "/c.jpg"), image);
        EXPECT_FALSE(Exists(tmp / "up.html"));
        EXPECT_FALSE(Exists(folder + "/sub/index.html"));
        if (c.refused) {
            EXPECT_EQ(NotWritten(host), (std::vector<ListNotice>{PageLeft(page, *c.refused)}));
            EXPECT_EQ(job.LastRunFailures().pagesNotSaved, 1);
            if (!c.existing.empty()) {
                EXPECT_EQ(ReadFile(page), c.existing);
            }
        } else {
            EXPECT_TRUE(NotWritten(host).empty());
            EXPECT_EQ(Count(ReadFile(page), "<td>"), 2);
        }
    }
}

// Item: reduced images go to the parent folder under their sources' names, where the user's own
// files of those names may stand. Only what is plainly a reduced image is replaced.
TEST(NeverDestroy, TheUsersOwnFileWhereAReducedImageGoesIsLeftAndTheCellStillShown) {
    for (const bool surely : {false, true}) {
        SCOPED_TRACE(surely ? "ImageSurelyCreate" : "reuse");
        TempFolder tmp;
        const std::string photos = tmp / "Photos";
        const std::string year = photos + "/2024";
        // The same camera name in both folders, and a few other things of the user's.
        WriteFile(year + "/IMG_0001.JPG", Fixture("baseline-160x120.jpg"));
        WriteFile(year + "/a.gif", Fixture("gif-interlaced-120x90.gif"));
        WriteFile(year + "/c.jpg", Fixture("baseline-160x120.jpg"));
        WriteFile(year + "/d.jpg", Fixture("baseline-160x120.jpg"));
        WriteFile(photos + "/IMG_0001.JPG", Fixture("grey-160x120.jpg"));
        WriteFile(photos + "/a.gif",
                  Fixture("gif-interlaced-120x90.gif")); // a GIF is no reduced image
        WriteFile(photos + "/c.jpg", kVictim);
        // A reduced image made before reduced images were marked: ours, kept or made again.
        ASSERT_TRUE(SaveJpegFile(Solid(100, 75, 9, 9, 9), 75, photos + "/d.jpg"));
        SetTime(photos + "/d.jpg", 4000000000);
        const std::string photo = ReadFile(photos + "/IMG_0001.JPG");
        const listertest::FileIdentity oldReduced = IdentityOf(photos + "/d.jpg");

        RecordingHost host(year);
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        job.Settings().MaxPixel = 100;
        job.Settings().ImageSurelyCreate = surely;
        EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);

        EXPECT_EQ(ReadFile(photos + "/IMG_0001.JPG"), photo);
        EXPECT_EQ(ReadFile(photos + "/a.gif"), Fixture("gif-interlaced-120x90.gif"));
        EXPECT_EQ(ReadFile(photos + "/c.jpg"), kVictim);
        using R = NotWrittenReason;
        EXPECT_EQ(NotWritten(host),
                  (std::vector<ListNotice>{ReducedLeft(photos + "/a.gif", R::NotOurs),
                                           ReducedLeft(photos + "/c.jpg", R::NotOurs),
                                           ReducedLeft(photos + "/IMG_0001.JPG", R::NotOurs)}));
        if (surely)
            EXPECT_NE(IdentityOf(photos + "/d.jpg").inode, oldReduced.inode);
        else
            EXPECT_EQ(IdentityOf(photos + "/d.jpg"), oldReduced);
        // The page still shows every cell.
        const std::string page = ReadFile(photos + "/index.html");
        EXPECT_EQ(Count(page, "<td>"), 4);
        EXPECT_NE(page.find("<img SRC=\"IMG_0001.JPG\""), std::string::npos);
        EXPECT_EQ(job.LastRunFailures().reducedImagesNotSaved, 3);
    }
}

// Item: a continuous run never enters a folder it has listed, nor the folder it walks in.
TEST(NeverDestroy, AContinuousRunEndsAtANumberedFolderThatLeadsBack) {
    struct Case {
        const char* what;
        bool reduced;
        std::vector<std::pair<std::string, std::string>> links; // name under the root -> text
        std::vector<std::string> listed;                        // RunDir in order
        std::string metAt;                                      // the folder not entered
    };
    const Case cases[] = {
        {"flat, 00003 -> 00001", false, {{"00003", "00001"}}, {"00001", "00002"}, "00003"},
        {"flat, 00003 -> .", false, {{"00003", "."}}, {"00001", "00002"}, "00003"},
        {"flat, 00002 -> ..", false, {{"00002", ".."}}, {"00001"}, "00002"},
        {"nested, inner 00002/00002 -> the first inner",
         true,
         {{"00002/00002", "../00001/00001"}},
         {"00001/00001"},
         "00002/00002"},
        {"nested, outer 00003 -> 00001",
         true,
         {{"00003", "00001"}},
         {"00001/00001", "00002/00002"},
         "00003/00003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const std::string root = tmp / "pics";
        for (const char* n : {"00001", "00002"}) {
            const std::string folder = c.reduced ? root + "/" + n + "/" + n : root + "/" + n;
            PutImages(folder);
        }
        // The nested layout's own folder 00001/00003 makes 00003/00003 exist through the link.
        if (c.reduced)
            PutImages(root + "/00001/00003");
        for (const auto& [name, text] : c.links) {
            std::filesystem::remove_all(root + "/" + name);
            ASSERT_EQ(symlink(text.c_str(), (root + "/" + name).c_str()), 0);
        }
        const std::string first = c.reduced ? root + "/00001/00001" : root + "/00001";
        const std::string firstPage =
            c.reduced ? root + "/00001/index.html" : first + "/index.html";
        RecordingHost host(first);
        ListJob job(host, host.profile);
        job.Settings().ContinueMaked = true;
        job.Settings().MakeSmallImage = c.reduced;
        job.Settings().NextPrevIndex = true;
        EXPECT_EQ(job.RunListJob(), ListRunResult::ContinuousRunEnded);
        std::vector<std::string> listed;
        for (const std::string& n : c.listed)
            listed.push_back(root + "/" + n);
        EXPECT_EQ(host.runFolders, listed);
        ASSERT_FALSE(host.notices.empty());
        EXPECT_EQ(host.notices.back(),
                  (ListNotice{ListNoticeKind::ContinuousRunMetListedFolder, root + "/" + c.metAt}));
        EXPECT_TRUE(NotWritten(host).empty());
        // The first folder's page was written once, by its own pass: it links to 00000 and 00002.
        const std::string page = ReadFile(firstPage);
        EXPECT_NE(page.find("Folder Name: 00001"), std::string::npos);
        EXPECT_FALSE(Exists(tmp / "index.html"));
        EXPECT_FALSE(Exists(root + "/index.html"));
    }
}

// Item: a reduced image is reused only while it shows its source at the size the limit gives.
TEST(NeverDestroy, AReducedImageIsMadeAgainWhenItsSourceOrTheLimitChanged) {
    TempFolder tmp;
    const std::string folder = tmp / "album";
    PutImages(folder);
    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().MakeSmallImage = true;
    job.Settings().MaxPixel = 100;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    const std::string first = ReadFile(tmp / "c.jpg");
    const listertest::FileIdentity made = IdentityOf(tmp / "c.jpg");
    const listertest::FileIdentity gif = IdentityOf(tmp / "a.gif");

    // Unchanged: reused, untouched.
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(IdentityOf(tmp / "c.jpg"), made);
    EXPECT_EQ(IdentityOf(tmp / "a.gif"), gif);

    // The photograph replaced by another picture of the same name and size, its time set back to
    // before the reduced image was made (as a copy that keeps its time does): made again.
    WriteFile(folder + "/c.jpg", Fixture("grey-160x120.jpg"));
    SetTime(folder + "/c.jpg", 1000000000);
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    listertest::JpegFacts facts = listertest::InspectJpeg(tmp / "c.jpg");
    ASSERT_TRUE(facts.ok);
    EXPECT_EQ(facts.width, 100);
    EXPECT_EQ(facts.height, 75);
    EXPECT_NE(ReadFile(tmp / "c.jpg"), first);
    EXPECT_EQ(IdentityOf(tmp / "a.gif"), gif);

    // Another limit: both made again at the new size.
    job.Settings().MaxPixel = 60;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    facts = listertest::InspectJpeg(tmp / "c.jpg");
    EXPECT_EQ(facts.width, 60);
    EXPECT_EQ(facts.height, 45);
    facts = listertest::InspectJpeg(tmp / "a.gif");
    EXPECT_EQ(facts.width, 60);
    EXPECT_EQ(facts.height, 45);
    EXPECT_TRUE(NotWritten(host).empty());
}

// Item: a MaxPixel no reduced image can have is refused before anything is written.
TEST(NeverDestroy, AMaxPixelNoReducedImageCanHaveIsRefusedAtTheStart) {
    struct Case {
        int32_t maxPixel;
        bool zoom;
        bool continuous;
    };
    const Case cases[] = {{0, false, false},     {-1, false, false},        {-200, true, false},
                          {70000, false, false}, {2147483647, true, false}, {65501, false, true},
                          {0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxPixel) + (c.zoom ? " zoom" : "") +
                     (c.continuous ? " continuous" : ""));
        TempFolder tmp;
        const std::string folder = tmp / "00001/00001";
        PutImages(folder);
        RecordingHost host(folder);
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        job.Settings().MaxPixel = c.maxPixel;
        job.Settings().ZoomImage = c.zoom;
        job.Settings().ContinueMaked = c.continuous;
        EXPECT_EQ(job.RunListJob(), ListRunResult::MaxPixelUnusable);
        ListNotice expected{ListNoticeKind::MaxPixelUnusable, folder};
        expected.number = c.maxPixel;
        EXPECT_EQ(host.notices, std::vector<ListNotice>{expected});
        EXPECT_FALSE(Exists(tmp / "00001/index.html"));
        EXPECT_FALSE(Exists(tmp / "00001/c.jpg"));
        EXPECT_FALSE(Exists(folder + "/index.html"));
        EXPECT_TRUE(host.runFolders.empty());
    }
    // The limits themselves are taken; without reduced images MaxPixel is a display size only.
    for (const int32_t limit : {kSmallestReducedLimit, 200}) {
        TempFolder tmp;
        PutImages(tmp / "a/b");
        RecordingHost host(tmp / "a/b");
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        job.Settings().MaxPixel = limit;
        EXPECT_EQ(job.RunListJob(), ListRunResult::Completed) << limit;
        EXPECT_TRUE(Exists(tmp / "a/c.jpg")) << limit;
    }
    TempFolder tmp;
    PutImages(tmp / "a");
    RecordingHost host(tmp / "a");
    ListJob job(host, host.profile);
    job.Settings().MaxPixel = 0;
    EXPECT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_EQ(Count(ReadFile(tmp / "a/index.html"), "<td>"), 2);
}
