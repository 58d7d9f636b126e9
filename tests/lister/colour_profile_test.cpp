// Colour profiles in reduced images. The profiles are made here with Little CMS from their
// published primaries, white point and tone curves (Adobe RGB (1998), Display P3, sRGB in two of
// its forms), embedded in pictures written here by the real encoders (JPEG APP2, PNG iCCP, WebP
// ICCP, HEIC colr), and listed by the list job with reduced images on several workers. A
// profiled picture's reduced image must match a colour-managed reference (the source pixels
// turned into sRGB by lcms2, drawn at the reduced size by the same resampler) to within 35 dB
// PSNR, where the same picture without its profile misses it; a picture tagged sRGB, or with a
// profile that cannot be used, must give exactly the reduced image the untagged picture gives.
#include "image/codec/colour_profile.h"
#include "image/codec/resample.h"
#include "image/codec/rgb_image.h"
#include "lister/core/fit_size.h"
#include "lister/core/list_job.h"
#include "tests/lister/image_bytes.h"
#include "tests/lister/recording_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <lcms2.h>
#include <libheif/heif.h>
#include <map>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

// clang-format off
#include <jpeglib.h>
// clang-format on

using namespace image;
using namespace lister;
using listertest::WithoutComments;
using testsupport::ReadFile;
using testsupport::TempFolder;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Profiles, made with lcms2 ----

struct Primaries {
    cmsCIExyY red, green, blue;
};
constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr Primaries kAdobePrimaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
constexpr Primaries kP3Primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
constexpr Primaries kSrgbPrimaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
constexpr double kAdobeGamma = 563.0 / 256; // 2.19921875: Adobe RGB (1998) states its gamma as 563/256

Bytes Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

void Describe(cmsHPROFILE profile, const char* text) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

// sRGB's tone curve: IEC 61966-2.1's piecewise curve, as lcms2's parametric type 4.
cmsToneCurve* SrgbCurve() {
    const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}
// A curve as a table of `entries` points, as older profiles store it.
cmsToneCurve* Tabulated(cmsToneCurve* curve, int entries) {
    std::vector<cmsUInt16Number> table(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const auto x =
            static_cast<cmsFloat32Number>(i) / static_cast<cmsFloat32Number>(entries - 1);
        const auto y = static_cast<double>(cmsEvalToneCurveFloat(curve, x));
        table[static_cast<std::size_t>(i)] = static_cast<cmsUInt16Number>(std::lround(65535.0 * y));
    }
    cmsFreeToneCurve(curve);
    return cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(entries),
                                        table.data());
}

// An RGB display profile; `curve` makes the tone curve of each channel (called three times, so
// that each channel has a tag of its own and a large curve makes a large profile).
Bytes RgbProfile(const Primaries& p, const std::function<cmsToneCurve*()>& curve,
                 const char* description, double version = 4.3) {
    const cmsCIExyYTRIPLE triple{p.red, p.green, p.blue};
    cmsToneCurve* curves[3] = {curve(), curve(), curve()};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65, &triple, curves);
    for (cmsToneCurve* c : curves)
        cmsFreeToneCurve(c);
    Describe(profile, description);
    cmsSetProfileVersion(profile, version);
    return Saved(profile);
}

Bytes AdobeRgb() {
    return RgbProfile(
        kAdobePrimaries, [] { return cmsBuildGamma(nullptr, kAdobeGamma); }, "Adobe RGB (1998)");
}
// Adobe RGB with its curves as tables of 30000 points: a profile of about 180 KB, which a JPEG
// carries in three APP2 segments.
Bytes AdobeRgbLarge() {
    return RgbProfile(
        kAdobePrimaries, [] { return Tabulated(cmsBuildGamma(nullptr, kAdobeGamma), 30000); },
        "Adobe RGB (1998), tabulated");
}
Bytes DisplayP3() {
    return RgbProfile(kP3Primaries, SrgbCurve, "Display P3");
}
Bytes SrgbOfLcms() {
    return Saved(cmsCreate_sRGBProfile());
}
// sRGB as the common version 2 profile stores it: 1024-point curves; named like a camera's own,
// so that only its colours tell it is sRGB.
Bytes SrgbVersion2Table() {
    return RgbProfile(
        kSrgbPrimaries, [] { return Tabulated(SrgbCurve(), 1024); }, "Camera RGB", 2.1);
}
// Close to sRGB but not it: sRGB's primaries with a plain 2.2 gamma.
Bytes SrgbPrimariesGamma22() {
    return RgbProfile(
        kSrgbPrimaries, [] { return cmsBuildGamma(nullptr, 2.2); }, "sRGB-ish");
}
Bytes GreyProfile(cmsToneCurve* curve) {
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return Saved(profile);
}
// A printer's CMYK profile (version 2, a lut16 table from inks to Lab) whose inks are not the ideal
// ones the plain conversion assumes (a greenish cyan, a black that is not quite black).
int InksToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab) {
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double black = 1 - 0.9 * k;
    const double rgb[3] = {(1 - 0.95 * c) * (1 - 0.05 * m) * (1 - 0.02 * y) * black,
                           (1 - 0.35 * c) * (1 - 0.9 * m) * (1 - 0.08 * y) * black,
                           (1 - 0.1 * c) * (1 - 0.3 * m) * (1 - 0.9 * y) * black};
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}
Bytes CmykProfile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, InksToLab, toLab, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    Describe(profile, "Test press CMYK");
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return Saved(profile);
}

Bytes Truncated(Bytes profile) {
    profile.resize(profile.size() / 2);
    return profile;
}

// ---- The picture and the reference ----

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kMaxPixel = 160; // reduced to 160 x 120

// Every hue across, from greyish to fully saturated down: the colours a wide gamut changes most
// beside ones it hardly changes, in smooth gradients that lossy coding keeps well.
RgbImage Picture() {
    RgbImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const double h = 6.0 * x / kWidth;
            const double s = 0.25 + 0.75 * y / (kHeight - 1);
            const double v = 0.92;
            const int sector = static_cast<int>(h) % 6;
            const double f = h - std::floor(h);
            const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
            const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t},
                                      {p, q, v}, {t, p, v}, {v, p, q}};
            uint8_t* out = image.Row(y) + static_cast<std::size_t>(x) * 3;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::lround(255 * rgb[sector][c]));
        }
    return image;
}

// The picture turned from the profile's colours into sRGB by lcms2 itself (the intent the
// reduced images use), or left as it is without a profile.
RgbImage InSrgb(const RgbImage& picture, const Bytes& profile) {
    if (profile.empty())
        return picture;
    cmsHPROFILE source =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    RgbImage out = picture;
    cmsDoTransform(transform, picture.pixels.data(), out.pixels.data(),
                   static_cast<cmsUInt32Number>(picture.width * picture.height));
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return out;
}

RgbImage Resized(const RgbImage& source, int32_t width, int32_t height) {
    RgbImage target;
    target.width = width;
    target.height = height;
    target.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    Resampler resampler(source.width, source.height, target);
    for (int32_t y = 0; y < source.height; ++y)
        resampler.AddRow(y, source.Row(y));
    resampler.Finish();
    return target;
}

double Psnr(const RgbImage& a, const RgbImage& b) {
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.pixels.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ---- Writers ----

void WriteBytes(const std::string& path, const Bytes& bytes) {
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Quality 95 with full-resolution chroma; the profile in APP2 "ICC_PROFILE" segments (split
// over several when it is large), and any other APP2 segment given.
void WriteJpeg(const std::string& path, const RgbImage& image, const Bytes& profile,
               const std::string& otherApp2 = "") {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    if (!profile.empty())
        jpeg_write_icc_profile(&cinfo, profile.data(), static_cast<unsigned>(profile.size()));
    if (!otherApp2.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(otherApp2.data()),
                          static_cast<unsigned>(otherApp2.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Row(static_cast<int32_t>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    WriteBytes(path, Bytes(data, data + size));
    std::free(data);
}

void WritePng(const std::string& path, const RgbImage& image, const Bytes& profile) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!profile.empty()) {
        // libpng checks a profile it is given; the damaged one goes in unchecked, as a writer
        // that does not check would put it.
        png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        png_set_benign_errors(png, 1);
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     static_cast<png_uint_32>(profile.size()));
    }
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Lossless, in the extended format with an ICCP chunk when there is a profile.
void WriteWebp(const std::string& path, const RgbImage& image, const Bytes& profile) {
    uint8_t* coded = nullptr;
    const std::size_t codedSize = WebPEncodeLosslessRGB(
        image.pixels.data(), image.width, image.height, static_cast<int>(image.RowBytes()), &coded);
    ASSERT_GT(codedSize, 0u);
    WebPMux* mux = WebPMuxNew();
    const WebPData bitstream{coded, codedSize};
    ASSERT_EQ(WebPMuxSetImage(mux, &bitstream, 1), WEBP_MUX_OK);
    if (!profile.empty()) {
        const WebPData icc{profile.data(), profile.size()};
        ASSERT_EQ(WebPMuxSetChunk(mux, "ICCP", &icc, 1), WEBP_MUX_OK);
    }
    WebPData assembled{};
    ASSERT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
    WriteBytes(path, Bytes(assembled.bytes, assembled.bytes + assembled.size));
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(coded);
}

bool CanWriteHeic() {
    heif_encoder* encoder = nullptr;
    heif_context* context = heif_context_alloc();
    const bool can =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
        heif_error_Ok;
    if (encoder != nullptr)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return can;
}

// HEVC at quality 95, full-resolution chroma where the encoder has it; the profile in a colr box
// of type prof.
void WriteHeic(const std::string& path, const RgbImage& image, const Bytes& profile) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code,
              heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoder_set_parameter_string(encoder, "chroma", "444");
    heif_image* picture = nullptr;
    heif_image_create(image.width, image.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, image.width, image.height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                    image.Row(y), image.RowBytes());
    if (!profile.empty())
        heif_image_set_raw_color_profile(picture, "prof", profile.data(), profile.size());
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_encode_image(context, picture, encoder, nullptr, &handle).code,
              heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_image_handle_release(handle);
    heif_image_release(picture);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

RgbImage DecodeJpeg(const std::string& path) {
    RgbImage image;
    const std::string data = ReadFile(path);
    if (data.empty())
        return image;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image.width = static_cast<int32_t>(cinfo.output_width);
    image.height = static_cast<int32_t>(cinfo.output_height);
    image.pixels.resize(image.RowBytes() * static_cast<std::size_t>(image.height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.Row(static_cast<int32_t>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// ---- The folder ----

struct Kind {
    const char* extension;
    void (*write)(const std::string&, const RgbImage&, const Bytes&);
};

void WriteJpegPlain(const std::string& path, const RgbImage& image, const Bytes& profile) {
    WriteJpeg(path, image, profile);
}

std::vector<Kind> Kinds() {
    std::vector<Kind> kinds = {{"jpg", WriteJpegPlain}, {"png", WritePng}, {"webp", WriteWebp}};
    if (CanWriteHeic())
        kinds.push_back({"heic", WriteHeic});
    else
        std::printf("no HEVC encoder in libheif: HEIC left out\n");
    return kinds;
}

// Lists `root`/album with reduced images of at most kMaxPixel on four workers; each reduced
// image lies in `root` under its source's name.
void ListAlbum(const std::string& root) {
    listertest::RecordingHost host(root + "/album");
    ListJob job(host, host.profile);
    job.Settings().MakeSmallImage = true;
    job.Settings().MaxPixel = kMaxPixel;
    job.Settings().MoreImageTypes = true;
    job.Settings().Jobs = 4;
    ASSERT_EQ(job.RunListJob(), ListRunResult::Completed);
    EXPECT_TRUE(host.notices.empty());
}

} // namespace

// ---- The transform on its own ----

TEST(ColourProfile, ATransformIsMadeOnlyForAUsableProfileOfTheRowsColoursThatIsNotSrgb) {
    const struct {
        const char* name;
        Bytes profile;
        SourceColours colours;
        bool transformed;
    } cases[] = {
        {"Adobe RGB", AdobeRgb(), SourceColours::Rgb, true},
        {"Adobe RGB, tabulated", AdobeRgbLarge(), SourceColours::Rgb, true},
        {"Display P3", DisplayP3(), SourceColours::Rgb, true},
        {"sRGB primaries, gamma 2.2", SrgbPrimariesGamma22(), SourceColours::Rgb, true},
        {"sRGB of lcms2", SrgbOfLcms(), SourceColours::Rgb, false},
        {"sRGB, version 2, tables, another name", SrgbVersion2Table(), SourceColours::Rgb, false},
        {"Adobe RGB on grey rows", AdobeRgb(), SourceColours::Grey, false},
        {"Adobe RGB on CMYK rows", AdobeRgb(), SourceColours::InvertedCmyk, false},
        {"CMYK press", CmykProfile(), SourceColours::InvertedCmyk, true},
        {"CMYK press, ink as 0", CmykProfile(), SourceColours::Cmyk, true},
        {"CMYK press on RGB rows", CmykProfile(), SourceColours::Rgb, false},
        {"grey, linear", GreyProfile(cmsBuildGamma(nullptr, 1.0)), SourceColours::Grey, true},
        {"grey, sRGB's curve", GreyProfile(SrgbCurve()), SourceColours::Grey, false},
        {"grey on RGB rows", GreyProfile(cmsBuildGamma(nullptr, 1.0)), SourceColours::Rgb, false},
        {"Adobe RGB cut in half", Truncated(AdobeRgb()), SourceColours::Rgb, false},
        {"no profile", Bytes(), SourceColours::Rgb, false},
        {"not a profile", Bytes(600, 0x5A), SourceColours::Rgb, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto transform = ColourTransform::ToSrgb(c.profile, c.colours);
        EXPECT_EQ(transform != nullptr, c.transformed);
    }

    // Adobe RGB's pure green is beyond sRGB: it stays at sRGB's edge, and white stays white.
    auto adobe = ColourTransform::ToSrgb(AdobeRgb(), SourceColours::Rgb);
    ASSERT_NE(adobe, nullptr);
    const uint8_t in[] = {0, 255, 0, 255, 255, 255, 128, 128, 128};
    const uint8_t* out = adobe->Apply(in, 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_LE(out[2], 80); // sRGB's green is yellower than Adobe RGB's
    EXPECT_EQ(std::vector<uint8_t>(out + 3, out + 6), std::vector<uint8_t>(3, 255));
    EXPECT_NEAR(out[6], 128, 8); // Adobe RGB's gamma is close to sRGB's mid-tones
    EXPECT_EQ(out[6], out[7]);
}

TEST(ColourProfile, JpegChunksJoinInTheirNumbersOrderOnlyWhenTheyMakeOneWholeProfile) {
    const auto chunk = [](int number, int count, const std::string& data) {
        std::string segment("ICC_PROFILE", 12);
        segment += static_cast<char>(number);
        segment += static_cast<char>(count);
        return segment + data;
    };
    const struct {
        const char* name;
        std::vector<std::string> segments;
        std::string joined;
    } cases[] = {
        {"one of one", {chunk(1, 1, "abc")}, "abc"},
        {"given out of order", {chunk(2, 3, "de"), chunk(3, 3, "f"), chunk(1, 3, "abc")}, "abcdef"},
        {"other APP2 segments between", {chunk(1, 2, "ab"), "FPXR\0xyz", chunk(2, 2, "c")}, "abc"},
        {"one missing", {chunk(1, 3, "ab"), chunk(3, 3, "c")}, ""},
        {"one given twice", {chunk(1, 2, "ab"), chunk(1, 2, "ab"), chunk(2, 2, "c")}, ""},
        {"counts differ", {chunk(1, 2, "ab"), chunk(2, 3, "c")}, ""},
        {"number 0", {chunk(0, 1, "ab")}, ""},
        {"number past the count", {chunk(2, 1, "ab")}, ""},
        {"no chunk", {"FPXR\0xyz"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JpegProfileChunks chunks;
        for (const std::string& s : c.segments)
            chunks.Add(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        const Bytes joined = chunks.Joined();
        EXPECT_EQ(std::string(joined.begin(), joined.end()), c.joined);
    }
}

// ---- Through the list job ----

TEST(ColourProfile, ProfiledPicturesAreReducedInSrgbAndTheRestExactlyAsWithoutAProfile) {
    const RgbImage picture = Picture();
    const std::vector<Kind> kinds = Kinds();
    const std::map<std::string, Bytes> managed = {
        {"adobe-rgb", AdobeRgb()},
        {"adobe-rgb-large", AdobeRgbLarge()},
        {"display-p3", DisplayP3()},
    };
    const std::map<std::string, Bytes> unmanaged = {
        {"srgb", SrgbOfLcms()},
        {"srgb-v2", SrgbVersion2Table()},
        {"broken", Truncated(AdobeRgb())},
        {"not-a-profile", Bytes(600, 0x5A)},
    };

    TempFolder tmp;
    const std::string album = tmp / "album";
    for (const Kind& kind : kinds) {
        const std::string ext = std::string(".") + kind.extension;
        kind.write(album + "/untagged" + ext, picture, {});
        for (const auto& [name, profile] : managed)
            kind.write(album + "/" + name + ext, picture, profile);
        for (const auto& [name, profile] : unmanaged)
            kind.write(album + "/" + name + ext, picture, profile);
    }
    // A JPEG with an APP2 segment that is no profile (FlashPix data, as some cameras write).
    WriteJpeg(album + "/other-app2.jpg", picture, {}, std::string("FPXR\0\0\0\x10", 8) + "data");
    // The large profile spans several APP2 segments.
    EXPECT_GE(testsupport::Count(ReadFile(album + "/adobe-rgb-large.jpg"), "ICC_PROFILE"), 3);
    ListAlbum(tmp.Path());

    const FittedSize fitted = FitSize(kWidth, kHeight, kMaxPixel, false);
    const auto width = static_cast<int32_t>(fitted.width);
    const auto height = static_cast<int32_t>(fitted.height);
    for (const Kind& kind : kinds) {
        const std::string ext = std::string(".") + kind.extension;
        const std::string untaggedPath = tmp / ("untagged" + ext);
        const RgbImage untagged = DecodeJpeg(untaggedPath);
        ASSERT_EQ(untagged.width, width) << kind.extension;
        ASSERT_EQ(untagged.height, height) << kind.extension;

        for (const auto& [name, profile] : managed) {
            SCOPED_TRACE(name + ext);
            const RgbImage reference = Resized(InSrgb(picture, profile), width, height);
            const double managedPsnr = Psnr(DecodeJpeg(tmp / (name + ext)), reference);
            const double unmanagedPsnr = Psnr(untagged, reference);
            std::printf("%-24s colour-managed %.1f dB, as it was %.1f dB\n", (name + ext).c_str(),
                        managedPsnr, unmanagedPsnr);
            EXPECT_GE(managedPsnr, 35.0);
            EXPECT_LT(unmanagedPsnr, 35.0); // the reference tells the two apart
        }
        // Tagged sRGB or with a profile that cannot be used: the untagged picture's reduced
        // image, byte for byte (but for the mark, which names each source's size and time).
        for (const auto& [name, profile] : unmanaged) {
            SCOPED_TRACE(name + ext);
            EXPECT_EQ(WithoutComments(ReadFile(tmp / (name + ext))),
                      WithoutComments(ReadFile(untaggedPath)));
        }
    }
    EXPECT_EQ(WithoutComments(ReadFile(tmp / "other-app2.jpg")),
              WithoutComments(ReadFile(tmp / "untagged.jpg")));
}

namespace {

// The picture in inks, stored as Adobe's CMYK JPEG files store them (inverted: 255 is no ink),
// with some of the grey taken by black.
Bytes InvertedInks(const RgbImage& picture) {
    Bytes inks;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        double c = 1 - picture.pixels[i] / 255.0;
        double m = 1 - picture.pixels[i + 1] / 255.0;
        double y = 1 - picture.pixels[i + 2] / 255.0;
        const double k = 0.6 * std::min({c, m, y});
        c -= k, m -= k, y -= k;
        for (double ink : {c, m, y, k})
            inks.push_back(static_cast<uint8_t>(std::lround(255 * (1 - ink))));
    }
    return inks;
}

void WriteCmykJpeg(const std::string& path, const Bytes& inks, const Bytes& profile) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = static_cast<JDIMENSION>(kWidth);
    cinfo.image_height = static_cast<JDIMENSION>(kHeight);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo); // CMYK at full resolution, with Adobe's marker
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (!profile.empty())
        jpeg_write_icc_profile(&cinfo, profile.data(), static_cast<unsigned>(profile.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(inks.data() + std::size_t{cinfo.next_scanline} * kWidth * 4);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    WriteBytes(path, Bytes(data, data + size));
    std::free(data);
}

} // namespace

TEST(ColourProfile, CmykJpegsAreReducedThroughTheirCmykProfileAndOtherwiseAsBefore) {
    const Bytes inks = InvertedInks(Picture());
    const Bytes cmyk = CmykProfile();
    ASSERT_GT(cmyk.size(), 1000u);
    TempFolder tmp;
    WriteCmykJpeg(tmp / "album/untagged.jpg", inks, {});
    WriteCmykJpeg(tmp / "album/press.jpg", inks, cmyk);
    WriteCmykJpeg(tmp / "album/rgb-profile.jpg", inks, AdobeRgb());
    ListAlbum(tmp.Path());

    // The reference: the inks turned into sRGB by lcms2 through the profile.
    RgbImage inSrgb;
    inSrgb.width = kWidth;
    inSrgb.height = kHeight;
    inSrgb.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
    cmsHPROFILE source =
        cmsOpenProfileFromMem(cmyk.data(), static_cast<cmsUInt32Number>(cmyk.size()));
    ASSERT_NE(source, nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_CMYK_8_REV, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(transform, nullptr);
    cmsDoTransform(transform, inks.data(), inSrgb.pixels.data(),
                   static_cast<cmsUInt32Number>(kWidth * kHeight));
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    const RgbImage reference = Resized(inSrgb, kMaxPixel, kMaxPixel * kHeight / kWidth);

    const double managed = Psnr(DecodeJpeg(tmp / "press.jpg"), reference);
    const double unmanaged = Psnr(DecodeJpeg(tmp / "untagged.jpg"), reference);
    std::printf("CMYK press.jpg           colour-managed %.1f dB, as it was %.1f dB\n", managed,
                unmanaged);
    EXPECT_GE(managed, 35.0);
    EXPECT_LT(unmanaged, 35.0);
    // A profile that is not a CMYK one leaves the plain conversion.
    EXPECT_EQ(WithoutComments(ReadFile(tmp / "rgb-profile.jpg")),
              WithoutComments(ReadFile(tmp / "untagged.jpg")));
}
