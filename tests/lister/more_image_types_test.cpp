// The list job over a folder mixing JPEG, GIF, PNG, WebP (still and animated), HEIC and AVIF:
// with MoreImageTypes off the page and the reduced images are exactly those of the JPEG and the
// GIF alone; with it on every kind is listed with its type and size and gets a reduced JPEG.
#include "lister/core/fit_size.h"
#include "lister/core/list_job.h"
#include "shared/number_text.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/jpeg_inspect.h"
#include "tests/lister/recording_host.h"
#include "tests/support/six_kinds.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace lister;
using listertest::RecordingHost;
using listertest::WithoutComments;
using testsupport::Count;
using testsupport::ReadFile;
using testsupport::TempFolder;

namespace {

// Every file directly in `folder` with its bytes, by name.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) // without the marks, which name each copy's file times
            files[entry.path().filename().string()] =
                WithoutComments(ReadFile(entry.path().string()));
    return files;
}

// A run with reduced images and every caption line over `root`/album.
void ListAlbum(const std::string& root, bool moreImageTypes) {
    RecordingHost host(root + "/album");
    ListJob job(host, host.profile);
    job.Settings().MakeSmallImage = true;
    job.Settings().ImageInfo = true;
    job.Settings().DisplayFileSize = true;
    job.Settings().MaxPixel = 40;
    job.Settings().MoreImageTypes = moreImageTypes;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_TRUE(host.notices.empty());
}

} // namespace

TEST(MoreImageTypes, OffTheOtherKindsAreNoImagesAndEverythingIsAsBefore) {
    TempFolder mixed;
    TempFolder plain;
    testsupport::PutSixKinds(mixed / "album");
    testsupport::PutSixKinds(plain / "album", true);
    ListAlbum(mixed.Path(), false);
    ListAlbum(plain.Path(), false);

    // The pages of both passes and the reduced files one folder up, byte for byte.
    const auto written = FilesIn(mixed.Path());
    EXPECT_EQ(written, FilesIn(plain.Path()));
    EXPECT_EQ(ReadFile(mixed / "album/index.html"), ReadFile(plain / "album/index.html"));
    ASSERT_EQ(written.count("index.html"), 1u);
    EXPECT_EQ(Count(written.at("index.html"), "<td>"), 2);
    EXPECT_EQ(written.size(), 3u); // the page and the reduced GIF and JPEG
}

// Needs the PNG, WebP and HEIF readers of the probe, and their decoders for the reduced images.
TEST(MoreImageTypes, OnEveryKindIsListedWithItsTypeAndSizeAndGetsAReducedJpeg) {
    TempFolder tmp;
    testsupport::PutSixKinds(tmp / "album");
    ListAlbum(tmp.Path(), true);

    const std::string page = ReadFile(tmp / "index.html");
    const std::string sources = ReadFile(tmp / "album/index.html");
    EXPECT_EQ(Count(page, "<td>"), 7);
    EXPECT_EQ(Count(sources, "<td>"), 7);
    int number = 1;
    for (const testsupport::KindFixture& f : testsupport::SixKindFixtures()) {
        SCOPED_TRACE(f.name);
        const std::string name = f.name;
        const std::string size = std::to_string(f.width) + "x" + std::to_string(f.height);
        const std::string fileSize =
            shared::GroupThousands(static_cast<int64_t>(ReadFile(tmp / ("album/" + name)).size()));
        const std::string cell = "(" + std::to_string(number++) + ") " + f.type + "\r\n" +
                                 (f.animated ? "<br>Animation\r\n" : "") + "<br><img SRC=\"" +
                                 name + "\" NOSAVE>\r\n<br><a href=\"album/" + name + "\">" + name +
                                 "</a>\r\n<br>(" + size + ")\r\n<br>" + fileSize + "Byte\r\n";
        EXPECT_NE(page.find(cell), std::string::npos) << page;

        // The reduced image: JPEG data under the source's own name, of the size the page fits.
        const FittedSize fitted = FitSize(f.width, f.height, 40, false);
        const listertest::JpegFacts reduced = listertest::InspectJpeg(tmp / name);
        ASSERT_TRUE(reduced.ok);
        EXPECT_EQ(reduced.width, fitted.width);
        EXPECT_EQ(reduced.height, fitted.height);
    }
}

// A camera's padded JPEG and a phone's motion photo (the picture, then a video) are listed with
// the frame's size and get a reduced image with MoreImageTypes; a JPEG cut short does not, and
// without MoreImageTypes none is an image, as before.
TEST(MoreImageTypes, AJpegWithDataAfterItsEndIsListedAndReducedOnlyWithIt) {
    const std::string picture = listertest::Fixture("baseline-160x120.jpg");
    const std::string progressive = listertest::Fixture("progressive-from-baseline-160x120.jpg");
    const std::string video =
        std::string("\x00\x00\x00\x18\x66typmp42\x00\x00\x00\x00mp42isom", 24) +
        std::string("\x00\x00\x00\x10mdat\xFF\xD9\xFF\xD8\x01\x02\x03\x04", 16);
    for (const bool more : {false, true}) {
        SCOPED_TRACE(more ? "with MoreImageTypes" : "without");
        TempFolder tmp;
        testsupport::WriteFile(tmp / "album/padded.jpg", picture + std::string(4096, '\0'));
        testsupport::WriteFile(tmp / "album/motion.jpg", progressive + video);
        testsupport::WriteFile(tmp / "album/cut.jpg", picture.substr(0, picture.size() - 100));
        RecordingHost host(tmp / "album");
        ListJob job(host, host.profile);
        job.Settings().MakeSmallImage = true;
        job.Settings().MaxPixel = 40;
        job.Settings().MoreImageTypes = more;
        ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
        EXPECT_TRUE(host.notices.empty());
        std::vector<std::string> listed;
        for (const ListedImage& image : host.images) {
            listed.push_back(image.name);
            EXPECT_EQ(image.width, 160);
            EXPECT_EQ(image.height, 120);
        }
        // Both passes list them: the page of reduced images and the page of the originals.
        const std::vector<std::string> expected =
            more ? std::vector<std::string>{"motion.jpg", "padded.jpg", "motion.jpg", "padded.jpg"}
                 : std::vector<std::string>{};
        EXPECT_EQ(listed, expected);
        for (const char* name : {"motion.jpg", "padded.jpg"}) {
            const listertest::JpegFacts reduced = listertest::InspectJpeg(tmp / name);
            EXPECT_EQ(reduced.ok, more) << name;
            if (more) {
                EXPECT_EQ(reduced.width, 40) << name;
                EXPECT_EQ(reduced.height, 30) << name;
            }
        }
        EXPECT_FALSE(testsupport::Exists(tmp / "cut.jpg"));
    }
}
