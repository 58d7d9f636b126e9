// The probe asked for more types, on PNG, WebP, HEIC and AVIF files made by real encoders and on
// damaged ones made from them (fixtures/more_types/, remade by
// fixtures/make-more-type-fixtures.sh); and the probe as it always was on the same files.
#include "image/probe/image_probe.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using image::ChGetImgSize;
using image::GifAnimationSearch;
using image::ImageKind;
using image::ImageTypes;
using image::ProbeResult;
using testsupport::TempFolder;

std::string FixtureFolder(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/fixtures/" + name;
}

std::string MoreTypesPath(const std::string& name) {
    return FixtureFolder("more_types") + "/" + name;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

struct MoreTypeCase {
    const char* name;
    ImageKind kind;
    int32_t width;
    int32_t height;
    bool animated;
};

// Every file of more_types/ with its answer from a probe asked for more types.
const MoreTypeCase kCases[] = {
    {"png-rgb-64x48.png", ImageKind::Png, 64, 48, false},
    {"png-palette-64x48.png", ImageKind::Png, 64, 48, false},
    {"png-grey-16bit-64x48.png", ImageKind::Png, 64, 48, false},
    {"png-interlaced-64x48.png", ImageKind::Png, 64, 48, false},
    {"png-rgba-64x48.png", ImageKind::Png, 64, 48, false},
    {"apng-animated-64x48.png", ImageKind::Png, 64, 48, true},
    {"png-actl-after-idat-still-64x48.png", ImageKind::Png, 64, 48, false},
    // The header's size as it stands: the probe never reads the picture data that would show
    // the claim false. The readers that draw the picture bound what they take on.
    {"png-claims-100000x100000.png", ImageKind::Png, 100000, 100000, false},
    {"png-cut-short.png", ImageKind::NotAnImage, 0, 0, false},
    {"png-ihdr-bad-crc.png", ImageKind::NotAnImage, 0, 0, false},
    {"png-rgb-bit-depth-4-invalid.png", ImageKind::NotAnImage, 0, 0, false},
    {"png-width-zero.png", ImageKind::NotAnImage, 0, 0, false},

    {"webp-lossy-64x48.webp", ImageKind::Webp, 64, 48, false},
    {"webp-lossy-63x47.webp", ImageKind::Webp, 63, 47, false},
    {"webp-lossy-alpha-64x48.webp", ImageKind::Webp, 64, 48, false},
    {"webp-lossless-alpha-64x48.webp", ImageKind::Webp, 64, 48, false},
    {"webp-lossless-63x47.webp", ImageKind::Webp, 63, 47, false},
    {"webp-animated-64x48.webp", ImageKind::Webp, 64, 48, true},
    {"webp-animated-from-gif-64x48.webp", ImageKind::Webp, 64, 48, true},
    {"webp-cut-short.webp", ImageKind::NotAnImage, 0, 0, false},
    {"webp-trailing-bytes-after-riff.webp", ImageKind::NotAnImage, 0, 0, false},
    {"webp-canvas-not-frame-size.webp", ImageKind::NotAnImage, 0, 0, false},

    // heif-enc writes this one as a one-tile grid; the tile is 64x64.
    {"heic-64x48.heic", ImageKind::Heic, 64, 48, false},
    {"heic-single-item-64x64.heic", ImageKind::Heic, 64, 64, false},
    {"heic-with-thumbnail-128x96.heic", ImageKind::Heic, 128, 96, false},
    {"heic-alpha-64x64.heic", ImageKind::Heic, 64, 64, false},
    {"heic-exif-orientation-6-shows-64x48.heic", ImageKind::Heic, 64, 48, false},
    {"heic-irot90-shows-48x64.heic", ImageKind::Heic, 48, 64, false},
    {"heic-irot270-shows-64x64.heic", ImageKind::Heic, 64, 64, false},
    {"heic-irot90-shows-96x128.heic", ImageKind::Heic, 96, 128, false},
    {"heic-clap-100x60-then-irot90-shows-60x100.heic", ImageKind::Heic, 60, 100, false},
    {"heic-meta-after-mdat-64x64.heic", ImageKind::Heic, 64, 64, false},
    {"heic-cut-short.heic", ImageKind::NotAnImage, 0, 0, false},

    {"avif-64x48.avif", ImageKind::Avif, 64, 48, false},
    {"avif-alpha-64x48.avif", ImageKind::Avif, 64, 48, false},
    {"avif-irot90-shows-48x64.avif", ImageKind::Avif, 48, 64, false},
    {"avif-irot180-shows-64x48.avif", ImageKind::Avif, 64, 48, false},
    {"avif-imir-shows-64x48.avif", ImageKind::Avif, 64, 48, false},
    {"avif-clap-shows-40x30.avif", ImageKind::Avif, 40, 30, false},
    {"avif-clap-then-irot270-shows-30x40.avif", ImageKind::Avif, 30, 40, false},
    {"avif-grid-2x2-128x128.avif", ImageKind::Avif, 128, 128, false},
    {"avif-grid-no-tile-references-brand-avif-128x128.avif", ImageKind::Avif, 128, 128, false},
    // An image sequence is shown by its primary item, a still picture.
    {"avif-sequence-64x48.avif", ImageKind::Avif, 64, 48, false},

    {"heif-box-loop.heic", ImageKind::NotAnImage, 0, 0, false},
    {"heif-child-box-overruns-parent.heic", ImageKind::NotAnImage, 0, 0, false},
    {"heif-grid-tile-is-itself.avif", ImageKind::NotAnImage, 0, 0, false},
    {"heif-primary-is-exif-item.heic", ImageKind::NotAnImage, 0, 0, false},
};

void ExpectSameAnswer(const ProbeResult& got, const ProbeResult& expected) {
    EXPECT_EQ(got.kind, expected.kind);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_EQ(got.animated, expected.animated);
    EXPECT_EQ(got.orientation, expected.orientation);
    EXPECT_EQ(got.jpegType, expected.jpegType);
    EXPECT_EQ(got.gifVersion, expected.gifVersion);
    EXPECT_EQ(got.gifAnimation, expected.gifAnimation);
}

TEST(ImageProbeMoreTypes, FilesFromRealEncodersAndDamagedOnes) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = MoreTypesPath(c.name);
        ASSERT_TRUE(testsupport::Exists(path));
        for (const auto search : {GifAnimationSearch::Search, GifAnimationSearch::Skip}) {
            const ProbeResult answer = image::ProbeImage(path, search, ImageTypes::More);
            EXPECT_EQ(answer.kind, c.kind);
            EXPECT_EQ(answer.width, c.width);
            EXPECT_EQ(answer.height, c.height);
            EXPECT_EQ(answer.animated, c.animated);
            EXPECT_EQ(answer.orientation, 1);
            EXPECT_EQ(answer.jpegType, "");
            EXPECT_EQ(answer.gifVersion, "");
            EXPECT_EQ(answer.gifAnimation, "");
        }
    }
}

TEST(ImageProbeMoreTypes, EveryFixtureHasItsExpectedAnswer) {
    std::set<std::string> listed;
    for (const auto& c : kCases)
        listed.insert(c.name);
    const std::vector<std::string> files = FilesIn(FixtureFolder("more_types"));
    ASSERT_FALSE(files.empty());
    for (const std::string& name : files)
        EXPECT_EQ(listed.count(name), 1U) << name << " has no expected answer";
}

// Without more types asked for, the probe answers as it always has: none of these files is an
// image, and nothing of the result tells them apart from any other file that is none.
TEST(ImageProbeMoreTypes, DefaultProbeTakesNoneOfThem) {
    for (const std::string& name : FilesIn(FixtureFolder("more_types"))) {
        SCOPED_TRACE(name);
        const std::string path = MoreTypesPath(name);
        for (const auto search : {GifAnimationSearch::Search, GifAnimationSearch::Skip}) {
            const ProbeResult answer = image::ProbeImage(path, search);
            EXPECT_EQ(answer.kind, ImageKind::NotAnImage);
            EXPECT_EQ(answer.width, 0);
            EXPECT_EQ(answer.height, 0);
            EXPECT_FALSE(answer.animated);
            ExpectSameAnswer(answer, image::ProbeImage(path, search, ImageTypes::JpegAndGif));
            ExpectSameAnswer(answer, ChGetImgSize(search).ProbeImage(path));
        }
    }
}

// JPEG and GIF files, the broken ones included, get the same answer with more types asked for:
// the JPEG and GIF readers come first and the others never take a file they refused. The one
// exception is a JPEG with data after its end marker, which more types take with its frame's size.
TEST(ImageProbeMoreTypes, JpegAndGifAnswersUnchanged) {
    for (const std::string& name : FilesIn(FixtureFolder("probe"))) {
        SCOPED_TRACE(name);
        const std::string path = FixtureFolder("probe") + "/" + name;
        if (name == "trailing-zeros-after-eoi.jpg") {
            EXPECT_EQ(image::ProbeImage(path).kind, image::ImageKind::NotAnImage);
            for (const auto search : {GifAnimationSearch::Search, GifAnimationSearch::Skip}) {
                const ProbeResult more = image::ProbeImage(path, search, ImageTypes::More);
                EXPECT_EQ(more.kind, image::ImageKind::Jpeg);
                EXPECT_EQ(more.width, 64);
                EXPECT_EQ(more.height, 48);
                EXPECT_EQ(more.jpegType, "JFIF");
            }
            continue;
        }
        ExpectSameAnswer(image::ProbeImage(path, GifAnimationSearch::Search, ImageTypes::More),
                         image::ProbeImage(path));
        ExpectSameAnswer(image::ProbeImage(path, GifAnimationSearch::Skip, ImageTypes::More),
                         image::ProbeImage(path, GifAnimationSearch::Skip));
    }
}

TEST(ImageProbeMoreTypes, BytesInMemoryGiveTheFileAnswers) {
    for (const std::string& folder : {std::string("more_types"), std::string("probe")}) {
        for (const std::string& name : FilesIn(FixtureFolder(folder))) {
            SCOPED_TRACE(name);
            const std::string path = FixtureFolder(folder) + "/" + name;
            const std::string bytes = testsupport::ReadFile(path);
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            for (const auto types : {ImageTypes::More, ImageTypes::JpegAndGif}) {
                ExpectSameAnswer(
                    image::ProbeImageBytes(data, bytes.size(), GifAnimationSearch::Search, types),
                    image::ProbeImage(path, GifAnimationSearch::Search, types));
            }
        }
    }
}

// A probe that holds its texts keeps them over a file of the new kinds, as over any file the
// JPEG and GIF readers refuse: the JPEG reader clears only the animation text.
TEST(ImageProbeMoreTypes, HeldTextsStayOverTheNewKinds) {
    ChGetImgSize probe(GifAnimationSearch::Search, ImageTypes::More);
    const ProbeResult gif =
        probe.ProbeImage(FixtureFolder("probe") + "/imagemagick-animated-netscape.gif");
    ASSERT_EQ(gif.kind, image::ImageKind::Gif);
    ASSERT_EQ(gif.gifAnimation, "NETSCAPE2.0");
    EXPECT_FALSE(gif.animated);
    const ProbeResult png = probe.ProbeImage(MoreTypesPath("apng-animated-64x48.png"));
    EXPECT_EQ(png.kind, ImageKind::Png);
    EXPECT_TRUE(png.animated);
    EXPECT_EQ(png.gifVersion, "GIF89a");
    EXPECT_EQ(png.gifAnimation, "");
    // The animation mark is this file's alone.
    const ProbeResult avif = probe.ProbeImage(MoreTypesPath("avif-64x48.avif"));
    EXPECT_EQ(avif.kind, ImageKind::Avif);
    EXPECT_FALSE(avif.animated);
}

// The meta box is read into memory only up to 1 MiB: one larger makes the file no picture. The
// file here is a real HEIC whose meta box has a free box added at its end.
TEST(ImageProbeMoreTypes, MetaBoxLargerThanOneMebibyteIsRefused) {
    const std::string original =
        testsupport::ReadFile(MoreTypesPath("heic-single-item-64x64.heic"));
    const auto be32 = [](const std::string& s, size_t at) {
        return (uint32_t{static_cast<unsigned char>(s[at])} << 24) |
               (uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
               (uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) |
               uint32_t{static_cast<unsigned char>(s[at + 3])};
    };
    const auto put32 = [](std::string& s, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            s[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    };
    const size_t metaAt = be32(original, 0); // right after ftyp
    ASSERT_EQ(original.substr(metaAt + 4, 4), "meta");
    const uint32_t metaSize = be32(original, metaAt);
    const auto withMetaContents = [&](uint32_t contents) {
        // contents: the meta box's size without its 8-byte header.
        const uint32_t freeSize = contents - (metaSize - 8);
        std::string free(freeSize, '\0');
        put32(free, 0, freeSize);
        free.replace(4, 4, "free");
        std::string file = original;
        file.insert(metaAt + metaSize, free);
        put32(file, metaAt, contents + 8);
        return file;
    };
    TempFolder folder;
    const struct {
        uint32_t contents;
        ImageKind kind;
    } cases[] = {{1U << 20, ImageKind::Heic}, {(1U << 20) + 1, ImageKind::NotAnImage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        const std::string bytes = withMetaContents(c.contents);
        const std::string path = folder / "big-meta.heic";
        testsupport::WriteFile(path, bytes);
        const ProbeResult file =
            image::ProbeImage(path, GifAnimationSearch::Search, ImageTypes::More);
        EXPECT_EQ(file.kind, c.kind);
        const ProbeResult memory =
            image::ProbeImageBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), GifAnimationSearch::Search, ImageTypes::More);
        EXPECT_EQ(memory.kind, c.kind);
        if (c.kind != ImageKind::NotAnImage) {
            EXPECT_EQ(file.width, 64);
            EXPECT_EQ(file.height, 64);
        }
    }
}

std::string BigEndian(uint64_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i)
        text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

ProbeResult ProbeMore(const std::string& path) {
    return image::ProbeImage(path, GifAnimationSearch::Search, ImageTypes::More);
}

// The walks over chunks and boxes stop at a bound that real files stay far below, so a file
// made of nothing but small chunks or boxes costs a bounded number of reads.
TEST(ImageProbeMoreTypes, WalksOverChunksAndBoxesAreBounded) {
    TempFolder folder;
    // A real PNG with ancillary chunks (type "zzZz", no data) added after IHDR.
    const std::string png = testsupport::ReadFile(MoreTypesPath("png-rgb-64x48.png"));
    const std::string emptyChunk = BigEndian(0, 4) + "zzZz" + BigEndian(0, 4);
    // A real HEIC with free boxes (header only) added after ftyp. The item locations behind
    // them are not moved: the probe does not read them.
    const std::string heic = testsupport::ReadFile(MoreTypesPath("heic-single-item-64x64.heic"));
    const size_t ftypSize = static_cast<unsigned char>(heic[3]);
    const std::string freeBox = BigEndian(8, 4) + "free";
    const auto repeated = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += text;
        return all;
    };
    const struct {
        const char* what;
        std::string bytes;
        ImageKind kind;
    } cases[] = {
        {"PNG, 200 chunks more before IDAT",
         png.substr(0, 33) + repeated(emptyChunk, 200) + png.substr(33), ImageKind::Png},
        {"PNG, 300 chunks more before IDAT",
         png.substr(0, 33) + repeated(emptyChunk, 300) + png.substr(33), ImageKind::NotAnImage},
        {"HEIF, 40 top-level boxes",
         heic.substr(0, ftypSize) + repeated(freeBox, 37) + heic.substr(ftypSize), ImageKind::Heic},
        {"HEIF, 100 top-level boxes",
         heic.substr(0, ftypSize) + repeated(freeBox, 97) + heic.substr(ftypSize),
         ImageKind::NotAnImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "file";
        testsupport::WriteFile(path, c.bytes);
        EXPECT_EQ(ProbeMore(path).kind, c.kind);
    }
}

// A media data box of more than 4 GiB (a 64-bit size), written sparsely, stands before the meta
// box: the walk over the top-level boxes adds up in 64 bits.
TEST(ImageProbeMoreTypes, MetaBoxBeyondFourGibibytes) {
    const std::string heic =
        testsupport::ReadFile(MoreTypesPath("heic-meta-after-mdat-64x64.heic"));
    const size_t ftypSize = static_cast<unsigned char>(heic[3]);
    const size_t mdatSize = static_cast<unsigned char>(heic[ftypSize + 3]);
    ASSERT_EQ(heic.substr(ftypSize + 4, 4), "mdat");
    const std::string meta = heic.substr(ftypSize + mdatSize);
    ASSERT_EQ(meta.substr(4, 4), "meta");

    TempFolder folder;
    const std::string path = folder / "huge.heic";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const uint64_t largeSize = (uint64_t{5} << 30) + 3;
    const std::string head =
        heic.substr(0, ftypSize) + BigEndian(1, 4) + "mdat" + BigEndian(largeSize, 8);
    const auto writeAt = [fd](const std::string& bytes, uint64_t offset) {
        return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(bytes.size());
    };
    const bool written = writeAt(head, 0) && writeAt(meta, ftypSize + largeSize);
    ::close(fd);
    if (!written)
        GTEST_SKIP() << "cannot write a sparse file this large here";
    const ProbeResult heif = ProbeMore(path);
    EXPECT_EQ(heif.kind, ImageKind::Heic);
    EXPECT_EQ(heif.width, 64);
    EXPECT_EQ(heif.height, 64);
    // One byte shorter, the file ends inside its last box: cut short.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(ftypSize + largeSize + meta.size() - 1)),
              0);
    EXPECT_EQ(ProbeMore(path).kind, ImageKind::NotAnImage);
}

TEST(ImageProbeMoreTypes, FolderFifoAndMissingFileAreNoImages) {
    TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer must not block the probe.
    for (const std::string& path : {fifo, folder.Path(), folder / "missing.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ProbeMore(path).kind, ImageKind::NotAnImage);
    }
}

int OpenFileCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (readdir(dir) != nullptr)
        ++count;
    closedir(dir);
    return count;
}

TEST(ImageProbeMoreTypes, ClosesTheFileOnEveryPath) {
    ChGetImgSize probe(GifAnimationSearch::Search, ImageTypes::More);
    const std::vector<std::string> files = FilesIn(FixtureFolder("more_types"));
    const int before = OpenFileCount();
    ASSERT_GT(before, 0);
    for (int round = 0; round < 3; ++round) {
        for (const std::string& name : files)
            probe.ProbeImage(MoreTypesPath(name));
    }
    EXPECT_EQ(OpenFileCount(), before);
}

} // namespace
