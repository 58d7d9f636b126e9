// The HEIF probe, the stream guard that reads a file's coded streams before a codec sees them and
// the chroma lookup the decode's memory bound follows all read a file through one box reader:
// on every HEIF fixture they take the same files, the same kind and the same picture.
#include "image/probe/heif_streams.h"
#include "image/probe/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Fixture(const std::string& folder, const std::string& name) {
    return testsupport::ReadFile(std::string(TEST_SOURCE_DIR) + "/../" + folder + "/fixtures/" +
                                 name);
}

} // namespace

TEST(HeifReaders, TheProbeTheStreamGuardAndTheChromaLookupAgreeOnEveryFixture) {
    using image::HeifChroma;
    constexpr auto k420 = HeifChroma::Subsampled420;
    constexpr auto k444 = HeifChroma::Full444;
    struct Case {
        const char* folder;
        const char* fixture;
        image::ImageKind kind;
        int32_t shownWidth, shownHeight;
        HeifChroma chroma;
        uint32_t storedWidth, storedHeight; // the primary item's ispe, as the guard reads it
        bool codedWithin;                   // no stream declares a frame beyond the picture
    };
    const char* more = "shared";
    const char* decode = "lister";
    const Case cases[] = {
        {more, "more_types/heic-64x48.heic", image::ImageKind::Heic, 64, 48, k420, 64, 48, true},
        {more, "more_types/heic-alpha-64x64.heic", image::ImageKind::Heic, 64, 64, k420, 64, 64,
         true},
        {more, "more_types/heic-clap-100x60-then-irot90-shows-60x100.heic", image::ImageKind::Heic,
         60, 100, k420, 128, 96, true},
        {more, "more_types/heic-exif-orientation-6-shows-64x48.heic", image::ImageKind::Heic, 64,
         48, k420, 64, 48, true},
        {more, "more_types/heic-irot270-shows-64x64.heic", image::ImageKind::Heic, 64, 64, k420, 64,
         64, true},
        {more, "more_types/heic-irot90-shows-48x64.heic", image::ImageKind::Heic, 48, 64, k420, 64,
         48, true},
        {more, "more_types/heic-irot90-shows-96x128.heic", image::ImageKind::Heic, 96, 128, k420,
         128, 96, true},
        {more, "more_types/heic-meta-after-mdat-64x64.heic", image::ImageKind::Heic, 64, 64, k420,
         64, 64, true},
        {more, "more_types/heic-single-item-64x64.heic", image::ImageKind::Heic, 64, 64, k420, 64,
         64, true},
        {more, "more_types/heic-with-thumbnail-128x96.heic", image::ImageKind::Heic, 128, 96, k420,
         128, 96, true},
        {more, "more_types/avif-64x48.avif", image::ImageKind::Avif, 64, 48, k444, 64, 48, true},
        {more, "more_types/avif-alpha-64x48.avif", image::ImageKind::Avif, 64, 48, k444, 64, 48,
         true},
        {more, "more_types/avif-clap-shows-40x30.avif", image::ImageKind::Avif, 40, 30, k444, 64,
         48, true},
        {more, "more_types/avif-clap-then-irot270-shows-30x40.avif", image::ImageKind::Avif, 30, 40,
         k444, 64, 48, true},
        {more, "more_types/avif-grid-2x2-128x128.avif", image::ImageKind::Avif, 128, 128, k444, 128,
         128, true},
        {more, "more_types/avif-grid-no-tile-references-brand-avif-128x128.avif",
         image::ImageKind::Avif, 128, 128, k444, 128, 128, true},
        {more, "more_types/avif-imir-shows-64x48.avif", image::ImageKind::Avif, 64, 48, k444, 64,
         48, true},
        {more, "more_types/avif-irot180-shows-64x48.avif", image::ImageKind::Avif, 64, 48, k444, 64,
         48, true},
        {more, "more_types/avif-irot90-shows-48x64.avif", image::ImageKind::Avif, 48, 64, k444, 64,
         48, true},
        {more, "more_types/avif-sequence-64x48.avif", image::ImageKind::Avif, 64, 48, k444, 64, 48,
         true},
        // No picture for any of the three: cut short, boxes that loop or overrun, a primary item
        // that is Exif data, a grid whose tile is the grid itself.
        {more, "more_types/heic-cut-short.heic", image::ImageKind::NotAnImage, 0, 0, k444, 0, 0,
         false},
        {more, "more_types/heif-box-loop.heic", image::ImageKind::NotAnImage, 0, 0, k444, 0, 0,
         false},
        {more, "more_types/heif-child-box-overruns-parent.heic", image::ImageKind::NotAnImage, 0, 0,
         k444, 0, 0, false},
        {more, "more_types/heif-primary-is-exif-item.heic", image::ImageKind::NotAnImage, 0, 0,
         k444, 0, 0, false},
        {more, "more_types/heif-grid-tile-is-itself.avif", image::ImageKind::NotAnImage, 0, 0, k444,
         0, 0, false},
        {decode, "heic-alpha-red-left-clear-navy-right-64x48.heic", image::ImageKind::Heic, 64, 48,
         k420, 64, 48, true},
        {decode, "heic-claims-100000x100000.heic", image::ImageKind::Heic, 100000, 100000, k420,
         100000, 100000, true},
        {decode, "heic-claims-16000x16000.heic", image::ImageKind::Heic, 16000, 16000, k420, 16000,
         16000, true},
        {decode, "heic-claims-32x24-codes-64x48.heic", image::ImageKind::Heic, 32, 24, k420, 32, 24,
         true},
        {decode, "heic-cut-short.heic", image::ImageKind::NotAnImage, 0, 0, k444, 0, 0, false},
        {decode, "heic-irot-red-top-blue-bottom-shows-48x64.heic", image::ImageKind::Heic, 48, 64,
         k420, 64, 48, true},
        {decode, "heic-red-left-blue-right-64x48.heic", image::ImageKind::Heic, 64, 48, k420, 64,
         48, true},
        {decode, "heic-sps-claims-16000x16000-ispe-64x48.heic", image::ImageKind::Heic, 64, 48,
         k420, 64, 48, false},
        {decode, "heic-thumbnail-16x12-red-left-blue-right-64x48.heic", image::ImageKind::Heic, 64,
         48, k420, 64, 48, true},
        {decode, "avif-10bit-red-left-blue-right-64x48.avif", image::ImageKind::Avif, 64, 48, k444,
         64, 48, true},
        {decode, "avif-alpha-red-left-clear-navy-right-64x48.avif", image::ImageKind::Avif, 64, 48,
         k444, 64, 48, true},
        {decode, "avif-clap-blue-shows-32x48.avif", image::ImageKind::Avif, 32, 48, k444, 64, 48,
         true},
        {decode, "avif-grid-2x2-red-left-blue-right-128x128.avif", image::ImageKind::Avif, 128, 128,
         k444, 128, 128, true},
        {decode, "avif-irot-blue-top-red-bottom-shows-48x64.avif", image::ImageKind::Avif, 48, 64,
         k444, 64, 48, true},
        {decode, "avif-premultiplied-red-left-clear-navy-right-64x48.avif", image::ImageKind::Avif,
         64, 48, k444, 64, 48, true},
        {decode, "avif-red-left-blue-right-64x48.avif", image::ImageKind::Avif, 64, 48, k444, 64,
         48, true},
        {decode, "avif-sequence-header-claims-20000x20000-ispe-64x48.avif", image::ImageKind::Avif,
         64, 48, k444, 64, 48, false},
    };
    for (const Case& c : cases) {
        const std::string bytes = Fixture(c.folder, c.fixture);
        ASSERT_FALSE(bytes.empty()) << c.fixture;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const image::ProbeResult probe = image::ProbeImageBytes(
            data, bytes.size(), image::GifAnimationSearch::Skip, image::ImageTypes::More);
        const image::HeifStreams streams = image::ReadHeifStreams(data, bytes.size());
        EXPECT_EQ(probe.kind, c.kind) << c.fixture;
        EXPECT_EQ(probe.width, c.shownWidth) << c.fixture;
        EXPECT_EQ(probe.height, c.shownHeight) << c.fixture;
        EXPECT_EQ(probe.layout.heifChroma, c.chroma) << c.fixture;
        // The guard reads exactly the files the probe takes, as the same kind.
        EXPECT_EQ(streams.readable, c.kind != image::ImageKind::NotAnImage) << c.fixture;
        EXPECT_EQ(streams.av1, c.kind == image::ImageKind::Avif) << c.fixture;
        if (streams.readable) {
            EXPECT_EQ(streams.primaryWidth, c.storedWidth) << c.fixture;
            EXPECT_EQ(streams.primaryHeight, c.storedHeight) << c.fixture;
        }
        EXPECT_EQ(image::CodedWithinPicture(streams), c.codedWithin) << c.fixture;
    }
}

namespace {

std::string Be(uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(i >= 8 ? 0 : (value >> (8 * i)) & 0xFF);
    return out;
}

std::string BoxOf(const char* type, const std::string& payload) {
    return Be(8 + payload.size(), 4) + type + payload;
}

std::string FullBoxOf(const char* type, int version, const std::string& payload) {
    return BoxOf(type, Be(static_cast<uint64_t>(version), 1) + Be(0, 3) + payload);
}

struct Extent {
    uint64_t offset, length;
};

// A HEIF file of one 64 x 48 item (hvc1, or a grid whose tile, item 2, has `tileType`) whose
// location iloc gives as `extents`, each field `fieldBytes` wide (0 to 8). `dataAt` is where the
// mdat's 64 bytes of data begin, which depends on how many extents there are, not their values.
std::string HeifFile(const std::vector<Extent>& extents, int fieldBytes, const char* tileType,
                     uint64_t& dataAt) {
    const bool grid = tileType != nullptr;
    const std::string ftyp = BoxOf("ftyp", std::string("heic") + Be(0, 4) + "mif1heic");
    const std::string hdlr = FullBoxOf("hdlr", 0, Be(0, 4) + "pict" + Be(0, 12) + '\0');
    const std::string pitm = FullBoxOf("pitm", 0, Be(1, 2));
    std::string entries =
        FullBoxOf("infe", 2, Be(1, 2) + Be(0, 2) + (grid ? "grid" : "hvc1") + '\0');
    if (grid)
        entries += FullBoxOf("infe", 2, Be(2, 2) + Be(0, 2) + tileType + '\0');
    const std::string iinf = FullBoxOf("iinf", 0, Be(grid ? 2 : 1, 2) + entries);
    const std::string iref =
        grid ? FullBoxOf("iref", 0, BoxOf("dimg", Be(1, 2) + Be(1, 2) + Be(2, 2))) : std::string();
    // The tile of a grid lies where the grid's extents say, too.
    std::string located;
    for (uint64_t id = 1; id <= (grid ? 2u : 1u); ++id) {
        located += Be(id, 2) + Be(0, 2) + Be(extents.size(), 2);
        for (const Extent& e : extents)
            located += Be(e.offset, fieldBytes) + Be(e.length, fieldBytes);
    }
    const int sizes = fieldBytes << 12 | fieldBytes << 8;
    const std::string iloc =
        FullBoxOf("iloc", 0, Be(static_cast<uint64_t>(sizes), 2) + Be(grid ? 2 : 1, 2) + located);
    const std::string ispe = FullBoxOf("ispe", 0, Be(64, 4) + Be(48, 4));
    const std::string ipma = FullBoxOf("ipma", 0, Be(1, 4) + Be(1, 2) + Be(1, 1) + Be(0x81, 1));
    const std::string iprp = BoxOf("iprp", BoxOf("ipco", ispe) + ipma);
    const std::string meta = FullBoxOf("meta", 0, hdlr + pitm + iinf + iref + iloc + iprp);
    dataAt = ftyp.size() + meta.size() + 8;
    // Length-prefixed NAL units: one empty unit, so the data declares no frame.
    return ftyp + meta + BoxOf("mdat", std::string(64, '\0'));
}

image::HeifStreams Streams(const std::string& file, const std::function<bool()>* abort = nullptr) {
    return image::ReadHeifStreams(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                  abort);
}

} // namespace

TEST(HeifReaders, ItemLocationsAreBoundedByTheFile) {
    uint64_t data = 0;
    HeifFile({{0, 0}}, 4, nullptr, data); // where the data of a file of one extent lies
    uint64_t at = 0;
    // A sound file: its one item in the mdat.
    const std::string sound = HeifFile({{data, 64}}, 4, nullptr, at);
    ASSERT_EQ(image::ProbeImageBytes(reinterpret_cast<const unsigned char*>(sound.data()),
                                     sound.size(), image::GifAnimationSearch::Skip,
                                     image::ImageTypes::More)
                  .kind,
              image::ImageKind::Heic);
    EXPECT_TRUE(Streams(sound).readable);
    struct Case {
        const char* what;
        std::vector<Extent> extents;
        int fieldBytes;
    };
    const uint64_t size = HeifFile({{0, 0}, {0, 0}}, 4, nullptr, at).size(); // two extents
    const Case refused[] = {
        {"an extent past the end", {{data, 65}}, 4},
        {"extents adding up to more than the file", {{0, size / 2 + 1}, {0, size / 2 + 1}}, 4},
        // Length 0 runs to the end of the file: a second one would read the file again.
        {"extents of length 0", std::vector<Extent>(1000, Extent{0, 0}), 4},
        // Fields of size 0 take no bytes: every extent is the whole file.
        {"fields of size 0", std::vector<Extent>(65535, Extent{0, 0}), 0},
    };
    for (const Case& c : refused) {
        const std::string file = HeifFile(c.extents, c.fieldBytes, nullptr, at);
        EXPECT_FALSE(Streams(file).readable) << c.what;
    }

    // Every loop over items and extents asks the abort check.
    int asked = 0;
    const std::function<bool()> stop = [&asked] {
        ++asked;
        return true;
    };
    EXPECT_FALSE(Streams(sound, &stop).readable);
    EXPECT_GT(asked, 0);

    // A grid whose tile is not a coded picture (an overlay) is no picture for any reader; one
    // of coded tiles is.
    for (const auto& [tile, picture] : {std::pair{"iovl", false}, std::pair{"hvc1", true}}) {
        const std::string file = HeifFile({{data, 64}}, 4, tile, at);
        const image::ProbeResult probe =
            image::ProbeImageBytes(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                   image::GifAnimationSearch::Skip, image::ImageTypes::More);
        EXPECT_EQ(probe.kind, picture ? image::ImageKind::Heic : image::ImageKind::NotAnImage)
            << tile;
        EXPECT_EQ(Streams(file).readable, picture) << tile;
    }
}
