// A JPEG larger than any picture the decoders hold (a 300-megapixel panorama) is drawn from its
// picture decoded at a small DCT scale: the reduced image is made, in the right colours, and what
// was decoded is bounded by the reduced size, not by the source.
#include "image/codec/decode_limits.h"
#include "lister/core/reduced_image.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

using namespace lister;
using testsupport::TempFolder;

namespace {

// Writes a baseline 4:2:0 JPEG row by row, never holding the picture: every row is the same,
// red on the left half and blue on the right, so the file stays a few megabytes.
void WriteRedBluePanorama(const std::string& path, int32_t width, int32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int32_t x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        row[x * 3] = left ? 255 : 0;
        row[x * 3 + 1] = 0;
        row[x * 3 + 2] = left ? 0 : 255;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

} // namespace

TEST(Panorama, A300MegapixelJpegIsReducedFromItsPictureDecodedAtOneEighth) {
    constexpr int32_t kWidth = 20000, kHeight = 15000; // 300 MP, beyond kMaxSourcePixels
    static_assert(uint64_t{kWidth} * kHeight > kMaxSourcePixels);
    TempFolder tmp;
    WriteRedBluePanorama(tmp / "panorama.jpg", kWidth, kHeight);

    // 200 x 150 is covered by the picture at 1/8: 2500 x 1875 pixels decoded, one row at a time.
    constexpr int32_t kReducedWidth = 200, kReducedHeight = 150;
    ReducedImageMaker maker;
    ASSERT_EQ(maker.MakeReducedImage(1, tmp / "panorama.jpg", kReducedWidth, kReducedHeight,
                                     tmp / "out.jpg"),
              ReducedImageResult::Made);
    const DecodeWork& work = maker.LastDecode();
    EXPECT_EQ(work.pixelsDecoded, uint64_t{2500} * 1875);
    EXPECT_EQ(work.blocksHeld, 0u); // one scan: the rows stream through
    const RgbImage& preview = maker.Preview();
    ASSERT_EQ(preview.width, kReducedWidth);
    ASSERT_EQ(preview.height, kReducedHeight);
    for (const int32_t y : {0, kReducedHeight / 2, kReducedHeight - 1}) {
        const uint8_t* left = preview.Row(y) + kReducedWidth / 4 * 3;
        const uint8_t* right = preview.Row(y) + kReducedWidth * 3 / 4 * 3;
        EXPECT_NEAR(left[0], 255, 3) << "row " << y;
        EXPECT_NEAR(left[1], 0, 3) << "row " << y;
        EXPECT_NEAR(left[2], 0, 3) << "row " << y;
        EXPECT_NEAR(right[0], 0, 3) << "row " << y;
        EXPECT_NEAR(right[1], 0, 3) << "row " << y;
        EXPECT_NEAR(right[2], 255, 3) << "row " << y;
    }
}
