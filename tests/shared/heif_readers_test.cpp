// The HEIF probe, the stream guard that reads a file's coded streams before a codec sees them and
// the chroma lookup the decode's memory bound follows all read a file through one box reader:
// on every HEIF fixture they take the same files, the same kind and the same picture.
#include "image/probe/heif_streams.h"
#include "image/probe/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Fixture(const std::string& folder, const std::string& name) {
    return testsupport::ReadFile(std::string(TEST_SOURCE_DIR) + "/../" + folder + "/fixtures/" +
                                 name);
}

} // namespace

TEST(HeifReaders, TheProbeTheStreamGuardAndTheChromaLookupAgreeOnEveryFixture) {
    using shared::HeifChroma;
    constexpr auto k420 = HeifChroma::Subsampled420;
    constexpr auto k444 = HeifChroma::Full444;
    struct Case {
        const char* folder;
        const char* fixture;
        shared::ImageKind kind;
        int32_t shownWidth, shownHeight;
        HeifChroma chroma;
        uint32_t storedWidth, storedHeight; // the primary item's ispe, as the guard reads it
        bool codedWithin;                   // no stream declares a frame beyond the picture
    };
    const char* more = "shared";
    const char* decode = "lister";
    const Case cases[] = {
        {more, "more_types/heic-64x48.heic", shared::HeicImage, 64, 48, k420, 64, 48, true},
        {more, "more_types/heic-alpha-64x64.heic", shared::HeicImage, 64, 64, k420, 64, 64, true},
        {more, "more_types/heic-clap-100x60-then-irot90-shows-60x100.heic", shared::HeicImage, 60,
         100, k420, 128, 96, true},
        {more, "more_types/heic-exif-orientation-6-shows-64x48.heic", shared::HeicImage, 64, 48,
         k420, 64, 48, true},
        {more, "more_types/heic-irot270-shows-64x64.heic", shared::HeicImage, 64, 64, k420, 64, 64,
         true},
        {more, "more_types/heic-irot90-shows-48x64.heic", shared::HeicImage, 48, 64, k420, 64, 48,
         true},
        {more, "more_types/heic-irot90-shows-96x128.heic", shared::HeicImage, 96, 128, k420, 128,
         96, true},
        {more, "more_types/heic-meta-after-mdat-64x64.heic", shared::HeicImage, 64, 64, k420, 64,
         64, true},
        {more, "more_types/heic-single-item-64x64.heic", shared::HeicImage, 64, 64, k420, 64, 64,
         true},
        {more, "more_types/heic-with-thumbnail-128x96.heic", shared::HeicImage, 128, 96, k420, 128,
         96, true},
        {more, "more_types/avif-64x48.avif", shared::AvifImage, 64, 48, k444, 64, 48, true},
        {more, "more_types/avif-alpha-64x48.avif", shared::AvifImage, 64, 48, k444, 64, 48, true},
        {more, "more_types/avif-clap-shows-40x30.avif", shared::AvifImage, 40, 30, k444, 64, 48,
         true},
        {more, "more_types/avif-clap-then-irot270-shows-30x40.avif", shared::AvifImage, 30, 40,
         k444, 64, 48, true},
        {more, "more_types/avif-grid-2x2-128x128.avif", shared::AvifImage, 128, 128, k444, 128, 128,
         true},
        {more, "more_types/avif-grid-no-tile-references-brand-avif-128x128.avif", shared::AvifImage,
         128, 128, k444, 128, 128, true},
        {more, "more_types/avif-imir-shows-64x48.avif", shared::AvifImage, 64, 48, k444, 64, 48,
         true},
        {more, "more_types/avif-irot180-shows-64x48.avif", shared::AvifImage, 64, 48, k444, 64, 48,
         true},
        {more, "more_types/avif-irot90-shows-48x64.avif", shared::AvifImage, 48, 64, k444, 64, 48,
         true},
        {more, "more_types/avif-sequence-64x48.avif", shared::AvifImage, 64, 48, k444, 64, 48,
         true},
        // No picture for any of the three: cut short, boxes that loop or overrun, a primary item
        // that is Exif data, a grid whose tile is the grid itself.
        {more, "more_types/heic-cut-short.heic", shared::NotAnImage, 0, 0, k444, 0, 0, false},
        {more, "more_types/heif-box-loop.heic", shared::NotAnImage, 0, 0, k444, 0, 0, false},
        {more, "more_types/heif-child-box-overruns-parent.heic", shared::NotAnImage, 0, 0, k444, 0,
         0, false},
        {more, "more_types/heif-primary-is-exif-item.heic", shared::NotAnImage, 0, 0, k444, 0, 0,
         false},
        {more, "more_types/heif-grid-tile-is-itself.avif", shared::NotAnImage, 0, 0, k444, 0, 0,
         false},
        {decode, "heic-alpha-red-left-clear-navy-right-64x48.heic", shared::HeicImage, 64, 48, k420,
         64, 48, true},
        {decode, "heic-claims-100000x100000.heic", shared::HeicImage, 100000, 100000, k420, 100000,
         100000, true},
        {decode, "heic-claims-16000x16000.heic", shared::HeicImage, 16000, 16000, k420, 16000,
         16000, true},
        {decode, "heic-claims-32x24-codes-64x48.heic", shared::HeicImage, 32, 24, k420, 32, 24,
         true},
        {decode, "heic-cut-short.heic", shared::NotAnImage, 0, 0, k444, 0, 0, false},
        {decode, "heic-irot-red-top-blue-bottom-shows-48x64.heic", shared::HeicImage, 48, 64, k420,
         64, 48, true},
        {decode, "heic-red-left-blue-right-64x48.heic", shared::HeicImage, 64, 48, k420, 64, 48,
         true},
        {decode, "heic-sps-claims-16000x16000-ispe-64x48.heic", shared::HeicImage, 64, 48, k420, 64,
         48, false},
        {decode, "heic-thumbnail-16x12-red-left-blue-right-64x48.heic", shared::HeicImage, 64, 48,
         k420, 64, 48, true},
        {decode, "avif-10bit-red-left-blue-right-64x48.avif", shared::AvifImage, 64, 48, k444, 64,
         48, true},
        {decode, "avif-alpha-red-left-clear-navy-right-64x48.avif", shared::AvifImage, 64, 48, k444,
         64, 48, true},
        {decode, "avif-clap-blue-shows-32x48.avif", shared::AvifImage, 32, 48, k444, 64, 48, true},
        {decode, "avif-grid-2x2-red-left-blue-right-128x128.avif", shared::AvifImage, 128, 128,
         k444, 128, 128, true},
        {decode, "avif-irot-blue-top-red-bottom-shows-48x64.avif", shared::AvifImage, 48, 64, k444,
         64, 48, true},
        {decode, "avif-premultiplied-red-left-clear-navy-right-64x48.avif", shared::AvifImage, 64,
         48, k444, 64, 48, true},
        {decode, "avif-red-left-blue-right-64x48.avif", shared::AvifImage, 64, 48, k444, 64, 48,
         true},
        {decode, "avif-sequence-header-claims-20000x20000-ispe-64x48.avif", shared::AvifImage, 64,
         48, k444, 64, 48, false},
    };
    for (const Case& c : cases) {
        const std::string bytes = Fixture(c.folder, c.fixture);
        ASSERT_FALSE(bytes.empty()) << c.fixture;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const shared::ProbeResult probe = shared::ProbeImageBytes(
            data, bytes.size(), shared::GifAnimationSearch::Skip, shared::ImageTypes::More);
        const lister::HeifStreams streams = lister::ReadHeifStreams(data, bytes.size());
        EXPECT_EQ(probe.kind, c.kind) << c.fixture;
        EXPECT_EQ(probe.width, c.shownWidth) << c.fixture;
        EXPECT_EQ(probe.height, c.shownHeight) << c.fixture;
        EXPECT_EQ(probe.layout.heifChroma, c.chroma) << c.fixture;
        // The guard reads exactly the files the probe takes, as the same kind.
        EXPECT_EQ(streams.readable, c.kind != shared::NotAnImage) << c.fixture;
        EXPECT_EQ(streams.av1, c.kind == shared::AvifImage) << c.fixture;
        if (streams.readable) {
            EXPECT_EQ(streams.primaryWidth, c.storedWidth) << c.fixture;
            EXPECT_EQ(streams.primaryHeight, c.storedHeight) << c.fixture;
        }
        EXPECT_EQ(lister::CodedWithinPicture(streams), c.codedWithin) << c.fixture;
    }
}
