// Photographs with an Exif orientation: the turns and mirrors themselves, the sizes a page shows
// and fits for them, and reduced images and previews that show the way up a browser shows the
// source. The fixtures (fixtures/orientation-*.jpg, made by make_orientation_fixtures.sh) are one
// 80x48 picture, grey with a red mark in its stored top-left corner, under each of the eight
// orientations; each name says the size the browser shows and the corner it shows the mark in.
#include "lister/core/fit_size.h"
#include "lister/core/list_job.h"
#include "image/codec/orientation.h"
#include "lister/core/reduced_image.h"
#include "image/probe/image_probe.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/jpeg_inspect.h"
#include "tests/lister/recording_host.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace lister;
using namespace image;
using listertest::Fixture;
using listertest::FixturePath;
using listertest::InspectJpeg;
using listertest::JpegFacts;
using listertest::RecordingHost;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

struct OrientedFixture {
    const char* name;
    int32_t orientation;
    int32_t shownWidth;
    int32_t shownHeight;
    const char* markCorner; // where a browser shows the red mark
};

const OrientedFixture kFixtures[] = {
    {"orientation-1-little-endian-shows-80x48-mark-top-left.jpg", 1, 80, 48, "top-left"},
    {"orientation-2-big-endian-shows-80x48-mark-top-right.jpg", 2, 80, 48, "top-right"},
    {"orientation-3-little-endian-shows-80x48-mark-bottom-right.jpg", 3, 80, 48, "bottom-right"},
    {"orientation-4-big-endian-shows-80x48-mark-bottom-left.jpg", 4, 80, 48, "bottom-left"},
    {"orientation-5-little-endian-shows-48x80-mark-top-left.jpg", 5, 48, 80, "top-left"},
    {"orientation-6-big-endian-shows-48x80-mark-top-right.jpg", 6, 48, 80, "top-right"},
    {"orientation-7-little-endian-shows-48x80-mark-bottom-right.jpg", 7, 48, 80, "bottom-right"},
    {"orientation-8-big-endian-shows-48x80-mark-bottom-left.jpg", 8, 48, 80, "bottom-left"},
};

// The corner whose pixel (3 pixels in from both edges) is the mark's red while the other three
// are the picture's grey; "none" or "several" otherwise.
std::string MarkCorner(int32_t width, int32_t height,
                       const std::function<const uint8_t*(int32_t, int32_t)>& pixel) {
    const struct {
        const char* name;
        int32_t x, y;
    } corners[] = {{"top-left", 3, 3},
                   {"top-right", width - 4, 3},
                   {"bottom-right", width - 4, height - 4},
                   {"bottom-left", 3, height - 4}};
    std::string found = "none";
    for (const auto& c : corners) {
        const uint8_t* p = pixel(c.x, c.y);
        const bool red = p[0] > 200 && p[1] < 80 && p[2] < 80;
        const bool grey =
            std::abs(p[0] - 153) < 30 && std::abs(p[1] - 153) < 30 && std::abs(p[2] - 153) < 30;
        if (red)
            found = found == "none" ? c.name : "several";
        else if (!grey)
            return std::string("odd colour at ") + c.name;
    }
    return found;
}

std::string MarkCorner(const RgbImage& image) {
    return MarkCorner(image.width, image.height, [&](int32_t x, int32_t y) {
        return image.Row(y) + static_cast<std::size_t>(x) * 3;
    });
}

std::string MarkCorner(JpegFacts& facts) {
    return MarkCorner(facts.width, facts.height,
                      [&](int32_t x, int32_t y) { return facts.Pixel(x, y); });
}

// A picture whose pixels are numbered 0, 1, 2, ... row by row (the number in red).
RgbImage Numbered(int32_t width, int32_t height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width * height) * 3, 0);
    for (int32_t i = 0; i < width * height; ++i)
        image.pixels[static_cast<std::size_t>(i) * 3] = static_cast<uint8_t>(i);
    return image;
}

std::vector<int> NumbersOf(const RgbImage& image) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3)
        numbers.push_back(image.pixels[i]);
    return numbers;
}

} // namespace

// Stored as   0 1 2   the eight orientations show the picture as below (rows top to bottom).
//             3 4 5
TEST(Orientation, UprightTurnsAndMirrorsAsExifSays) {
    const struct {
        int32_t orientation;
        int32_t width, height;
        std::vector<int> shown;
    } cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, // as stored
        {2, 3, 2, {2, 1, 0, 5, 4, 3}}, // mirrored left to right
        {3, 3, 2, {5, 4, 3, 2, 1, 0}}, // turned by a half
        {4, 3, 2, {3, 4, 5, 0, 1, 2}}, // mirrored top to bottom
        {5, 2, 3, {0, 3, 1, 4, 2, 5}}, // transposed
        {6, 2, 3, {3, 0, 4, 1, 5, 2}}, // turned a quarter clockwise
        {7, 2, 3, {5, 2, 4, 1, 3, 0}}, // transversed
        {8, 2, 3, {2, 5, 1, 4, 0, 3}}, // turned a quarter anticlockwise
        {0, 3, 2, {0, 1, 2, 3, 4, 5}}, // no orientation: as stored
        {9, 3, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const RgbImage shown = Upright(Numbered(3, 2), c.orientation);
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.height);
        EXPECT_EQ(NumbersOf(shown), c.shown);
    }
    // A picture of one row or one column turns too.
    const RgbImage column = Upright(Numbered(4, 1), 6);
    EXPECT_EQ(column.width, 1);
    EXPECT_EQ(column.height, 4);
    EXPECT_EQ(NumbersOf(column), (std::vector<int>{0, 1, 2, 3}));
}

// The reduced image has the shown size fitted to the limit, and shows the mark in the corner a
// browser shows it in on the source; so does the preview.
TEST(Orientation, ReducedImagesAreUprightAtTheShownSize) {
    TempFolder tmp;
    ReducedImageMaker maker;
    for (const auto& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const image::ProbeResult probed = image::ProbeImage(FixturePath(f.name));
        ASSERT_EQ(probed.kind, image::ImageKind::Jpeg);
        EXPECT_EQ(probed.orientation, f.orientation);
        EXPECT_EQ(probed.width, 80); // the stored size: what the copier keeps
        EXPECT_EQ(probed.height, 48);
        const DisplayedSize shown = DisplayedSizeOf(probed);
        EXPECT_EQ(shown.width, f.shownWidth);
        EXPECT_EQ(shown.height, f.shownHeight);

        const FittedSize size = FitSize(shown.width, shown.height, 40, false);
        const std::string target = tmp / f.name;
        ASSERT_EQ(maker.MakeReducedImage(ImageKind::Jpeg, FixturePath(f.name), size.width,
                                         size.height, target),
                  ReducedImageResult::Made);
        JpegFacts facts = InspectJpeg(target);
        ASSERT_TRUE(facts.ok);
        EXPECT_EQ(facts.width, f.shownWidth / 2);
        EXPECT_EQ(facts.height, f.shownHeight / 2);
        EXPECT_EQ(MarkCorner(facts), f.markCorner);
        EXPECT_EQ(maker.Preview().width, f.shownWidth / 2);
        EXPECT_EQ(maker.Preview().height, f.shownHeight / 2);
        EXPECT_EQ(MarkCorner(maker.Preview()), f.markCorner);
    }
}

// A folder of the eight, listed without and then with reduced images: every size the page and
// the status bar show is the shown size; the reduced images and the previews are upright.
TEST(Orientation, PagesStatusBarAndPreviewUseTheShownSize) {
    TempFolder tmp;
    const std::string folder = tmp / "photos";
    for (const auto& f : kFixtures)
        WriteFile(folder + "/" + f.name, Fixture(f.name));

    RecordingHost host(folder);
    ListJob job(host, host.profile);
    job.Settings().MaxPixel = 40;
    job.Settings().MaxColumn = 8;
    job.Settings().DisplayImageSize = true;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    const std::string page = ReadFile(folder + "/index.html");
    ASSERT_EQ(host.images.size(), std::size(kFixtures));
    for (const auto& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const int32_t w = f.shownWidth / 2;
        const int32_t h = f.shownHeight / 2;
        EXPECT_NE(page.find("<br><img SRC=\"" + std::string(f.name) + "\" NOSAVE height=" +
                            std::to_string(h) + " width=" + std::to_string(w) + ">\r\n"),
                  std::string::npos);
        EXPECT_NE(page.find("<br><a href=\"" + std::string(f.name) + "\">" + f.name +
                            "</a>\r\n<br>(" + std::to_string(f.shownWidth) + "x" +
                            std::to_string(f.shownHeight) + ")\r\n"),
                  std::string::npos);
        bool reported = false;
        for (const ListedImage& image : host.images)
            if (image.name == f.name) {
                reported = true;
                EXPECT_EQ(image.width, f.shownWidth);
                EXPECT_EQ(image.height, f.shownHeight);
            }
        EXPECT_TRUE(reported);
    }

    // With reduced images (in the parent folder, at MaxPixel) and the page of full images (at
    // SubImageMaxSize) in the folder.
    RecordingHost reducedHost(folder);
    ListJob reducedJob(reducedHost, reducedHost.profile);
    reducedJob.Settings().MaxPixel = 40;
    reducedJob.Settings().SubImageMaxSize = 60;
    reducedJob.Settings().MakeSmallImage = true;
    reducedJob.Settings().MakeSmallImageAndOrgImageList = true;
    ASSERT_EQ(reducedJob.RunListJob(), ListRunResult::Completed);
    const std::string fullPage = ReadFile(folder + "/index.html");
    ASSERT_EQ(reducedHost.previews.size(), std::size(kFixtures));
    // Each preview follows the report of the image it shows.
    std::map<std::string, std::size_t> previewOf;
    std::string listed;
    for (const std::string& event : reducedHost.events) {
        if (event.rfind("image ", 0) == 0)
            listed = event.substr(6, event.find(' ', 6) - 6);
        else if (event.rfind("preview ", 0) == 0)
            previewOf[listed] = previewOf.size();
    }
    for (const OrientedFixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        JpegFacts facts = InspectJpeg(tmp / f.name);
        ASSERT_TRUE(facts.ok);
        EXPECT_EQ(facts.width, f.shownWidth / 2);
        EXPECT_EQ(facts.height, f.shownHeight / 2);
        EXPECT_EQ(MarkCorner(facts), f.markCorner);
        ASSERT_EQ(previewOf.count(f.name), 1u);
        EXPECT_EQ(MarkCorner(reducedHost.previews[previewOf[f.name]]), f.markCorner);
        const bool portrait = f.shownHeight > f.shownWidth;
        EXPECT_NE(fullPage.find("<br><img SRC=\"" + std::string(f.name) + "\" NOSAVE " +
                                (portrait ? "height=60 width=36>" : "height=36 width=60>")),
                  std::string::npos);
    }
}
