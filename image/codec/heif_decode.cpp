#include "image/codec/heif_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <memory>
#include <sys/stat.h>

#include "image/codec/colour_profile.h"
#include "image/codec/decode_limits.h"
#include "image/codec/over_white.h"
#include "image/probe/heif_probe.h"
#include "image/probe/heif_streams.h"
#include "image/probe/probe_bytes.h"

namespace image {

namespace {

// Bytes a pixel takes at once while libheif decodes, by the coded picture's chroma format: the
// codec's frame and its buffers, libheif's planes and the RGB picture made from them. Measured
// with dav1d, aom and libde265 at 6 megapixels: 4:2:0 14 bytes (aom 19), 4:2:2 18, 4:4:4 26;
// 10 and 12 bits, alpha and irot measured no more. A 48-megapixel 4:2:0 photograph fits the
// decode limits.
constexpr uint64_t kHeif420BytesPerPixel = 20;
constexpr uint64_t kHeif422BytesPerPixel = 24;
constexpr uint64_t kHeif444BytesPerPixel = 28;
// libheif's tables and the codec's own state, which do not grow with the picture.
constexpr uint64_t kHeifFixedBytes = 4u << 20;

// The bytes a pixel takes for the chroma format of the file's codec configurations.
uint64_t BytesPerPixel(HeifChroma chroma) {
    switch (chroma) {
    case HeifChroma::Subsampled420:
        return kHeif420BytesPerPixel;
    case HeifChroma::Subsampled422:
        return kHeif422BytesPerPixel;
    case HeifChroma::Full444:
        break;
    }
    return kHeif444BytesPerPixel;
}

// The largest chroma format of the codec configurations in the file's bytes, read by the probe's
// box reader; 4:4:4 when the probe does not take the file for a HEIF picture.
HeifChroma ChromaOf(const uint8_t* data, std::size_t size) {
    probe::ByteBuffer bytes(data, size);
    ProbeResult probed;
    return probe::ReadHeif(bytes, probed) ? probed.layout.heifChroma : HeifChroma::Full444;
}

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> ReadWhole(const std::string& path, uint64_t limit) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        struct stat info {};
        if (fstat(fileno(file), &info) == 0) {
            bytes.resize(static_cast<std::size_t>(
                std::min<uint64_t>(limit, static_cast<uint64_t>(info.st_size))));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
        std::fclose(file);
    }
    return bytes;
}

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;

// A context ready to read: pictures whose stored sides are beyond the decode limits are refused
// while the file is read, and tiles are decoded on the calling thread (the reduced-image pool
// runs one decode per worker already).
Context NewContext() {
    Context context(heif_context_alloc());
    if (context) {
        heif_context_set_maximum_image_size_limit(context.get(), kMaxSourceSide + 1);
        heif_context_set_max_decoding_threads(context.get(), 0);
    }
    return context;
}

uint64_t Pixels(int width, int height) {
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

// The smallest thumbnail that covers the target and shows what the primary picture shows (sides
// in the same proportion, so also turned the same way, to within a pixel; alpha when the picture
// has it), or none.
Handle CoveringThumbnail(heif_image_handle* primary, const RgbImage& target) {
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0)
        return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    const int64_t width = heif_image_handle_get_width(primary);
    const int64_t height = heif_image_handle_get_height(primary);
    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    Handle best;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[static_cast<std::size_t>(i)], &raw).code !=
            heif_error_Ok)
            continue;
        Handle thumbnail(raw);
        const int64_t w = heif_image_handle_get_width(raw);
        const int64_t h = heif_image_handle_get_height(raw);
        if (w < target.width || h < target.height || w >= width || h >= height ||
            std::llabs(w * height - h * width) > std::max(width, height) ||
            (heif_image_handle_has_alpha_channel(raw) != 0) != alpha)
            continue;
        if (!best || w * h < int64_t{heif_image_handle_get_width(best.get())} *
                                 heif_image_handle_get_height(best.get()))
            best = std::move(thumbnail);
    }
    return best;
}

// The AV1 decoder libheif is to use: aom where it is there. libheif 1.15's dav1d plugin keeps a
// reference to the data it was given when dav1d fails on it, so every damaged AVIF would leak its
// picture data; aom leaks nothing (and decodes somewhat slower). HEVC goes to libde265, the only
// decoder there is.
//
// Naming the decoder in the decoding options reaches only the item decoded: libheif decodes a
// grid's tiles and an alpha item with the plugin of highest priority, dav1d's. So aom's plugin is
// registered once more, with a priority above every other AV1 decoder, before the first decode
// (libheif's descriptors are its plugins). Called before every decode, so no decode runs while
// the plugins are registered.
const char* Av1Decoder() {
    static const char* const decoder = [] {
        const heif_decoder_descriptor* found[8] = {};
        const int count = heif_get_decoder_descriptors(heif_compression_AV1, found, 8);
        for (int i = 0; i < count; ++i) {
            const char* id = heif_decoder_descriptor_get_id_name(found[i]);
            if (id == nullptr || std::strcmp(id, "aom") != 0)
                continue;
            const auto* aom = reinterpret_cast<const heif_decoder_plugin*>(found[i]);
            if (aom->id_name != id) // not a plugin after all: the options name it for the item
                return "aom";
            static heif_decoder_plugin preferred = *aom;
            preferred.does_support_format = [](heif_compression_format format) {
                return format == heif_compression_AV1 ? 1000 : 0;
            };
            heif_register_decoder_plugin(&preferred);
            return "aom";
        }
        return static_cast<const char*>(nullptr);
    }();
    return decoder;
}

// The transform from the colour profile of the picture drawn (its colr property of type prof or
// rICC) to sRGB; null when it has none, or one that is sRGB's or cannot be used. The picture is
// decoded to RGB, so only an RGB profile applies.
std::unique_ptr<ColourTransform> ProfileToSrgb(const heif_image_handle* drawn) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(drawn);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return nullptr;
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(drawn);
    if (size == 0 || size > kMaxPictureMemory)
        return nullptr;
    std::vector<uint8_t> profile(size);
    if (heif_image_handle_get_raw_color_profile(drawn, profile.data()).code != heif_error_Ok)
        return nullptr;
    return ColourTransform::ToSrgb(profile, SourceColours::Rgb);
}

bool DrawHeif(heif_context* context, uint64_t bytesPerPixel, bool av1, RgbImage& target,
              DecodeWatch& watch, int32_t expectedWidth, int32_t expectedHeight) {
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context, &raw).code != heif_error_Ok)
        return false;
    const Handle primary(raw);
    const int width = heif_image_handle_get_width(primary.get());
    const int height = heif_image_handle_get_height(primary.get());
    // The picture is decoded at its stored size (ispe) before clap crops it.
    const uint64_t pixels =
        std::max(Pixels(width, height), Pixels(heif_image_handle_get_ispe_width(primary.get()),
                                               heif_image_handle_get_ispe_height(primary.get())));
    if (Pixels(width, height) == 0 || pixels > kMaxSourcePixels ||
        kHeifFixedBytes + pixels * bytesPerPixel > kMaxPictureMemory)
        return false;
    if (expectedWidth > 0 && (width != expectedWidth || height != expectedHeight))
        return false;

    Handle thumbnail = CoveringThumbnail(primary.get(), target);
    heif_image_handle* drawn = thumbnail ? thumbnail.get() : primary.get();
    const int drawnWidth = heif_image_handle_get_width(drawn);
    const int drawnHeight = heif_image_handle_get_height(drawn);
    const bool alpha = heif_image_handle_has_alpha_channel(drawn) != 0;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(drawn) != 0;

    std::unique_ptr<ColourTransform> colours = ProfileToSrgb(drawn);

    // libheif decodes in one call that cannot be stopped: the abort is asked before and after.
    if (watch.AbortNow())
        return false;
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        heif_decoding_options_alloc());
    if (!options)
        return false;
    options->convert_hdr_to_8bit = 1;
    if (av1)
        options->decoder_id = Av1Decoder();
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(
        drawn, &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const Image image(decoded);
    if (error.code != heif_error_Ok || !image || watch.AbortNow())
        return false;

    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    if (plane == nullptr || stride < drawnWidth * channels ||
        heif_image_get_width(image.get(), heif_channel_interleaved) != drawnWidth ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != drawnHeight ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        return false;
    watch.work.pixelsDecoded += Pixels(drawnWidth, drawnHeight);
    watch.work.pictureBytes = uint64_t(stride) * uint64_t(drawnHeight);

    std::vector<uint8_t> rgb(static_cast<std::size_t>(drawnWidth) * 3);
    Resampler resampler(drawnWidth, drawnHeight, target);
    for (int32_t y = 0; y < drawnHeight; ++y) {
        if (watch.AbortNow())
            return false;
        const uint8_t* row = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        if (alpha) {
            if (premultiplied)
                PremultipliedRgbaOverWhite(row, rgb.data(), rgb.size() / 3);
            else
                StraightRgbaOverWhite(row, rgb.data(), rgb.size() / 3);
            row = rgb.data();
        }
        if (colours)
            row = colours->Apply(row, rgb.size() / 3);
        resampler.AddRow(y, row);
    }
    resampler.Finish();
    return true;
}

// The file's bytes: its streams may declare no frame beyond its picture, then libheif decodes it.
bool DrawHeifBytes(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch,
                   int32_t expectedWidth, int32_t expectedHeight) {
    if (target.Empty() || size == 0)
        return false;
    const std::function<bool()> abort = [&watch] { return watch.AbortNow(); };
    const HeifStreams streams = ReadHeifStreams(data, size, &abort);
    if (!CodedWithinPicture(streams))
        return false;
    Av1Decoder(); // before any decode, as libheif's plugins may be registered here
    const Context context = NewContext();
    if (!context ||
        heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code !=
            heif_error_Ok)
        return false;
    return DrawHeif(context.get(), BytesPerPixel(ChromaOf(data, size)), streams.av1, target, watch,
                    expectedWidth, expectedHeight);
}

} // namespace

bool DrawHeifFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                  int32_t expectedWidth, int32_t expectedHeight) {
    // libheif reads the whole file either way; here it reads it from memory, where its streams
    // are checked first.
    if (target.Empty() || FileSize(path) > kMaxPictureMemory)
        return false;
    const std::vector<uint8_t> bytes = ReadWhole(path, kMaxPictureMemory);
    return DrawHeifBytes(bytes.data(), bytes.size(), target, watch, expectedWidth, expectedHeight);
}

bool DrawHeifData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch) {
    return DrawHeifBytes(data, size, target, watch, 0, 0);
}

uint64_t HeifDecodeMemory(const ProbeResult& probe) {
    return kHeifFixedBytes + probe.layout.fileBytes +
           Pixels(probe.width, probe.height) * BytesPerPixel(probe.layout.heifChroma);
}

} // namespace image
