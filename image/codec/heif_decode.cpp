#include "image/codec/heif_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <sys/stat.h>

#include "image/codec/decode_limits.h"
#include "image/codec/over_white.h"
#include "image/probe/heif_streams.h"
#include "image/probe/probe_bytes.h"

namespace lister {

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
// How much of a file is read for the codec configuration (the meta box comes first).
constexpr std::size_t kHeadBytes = 1u << 20;

// The bytes a pixel takes for the chroma format the codec configurations in the file's meta box
// (hvcC, av1C) give: the largest format of any of them. 4:4:4 when there is none in the bytes
// given (the meta box lies further on, or the file is no HEIF).
uint64_t BytesPerPixel(const uint8_t* data, std::size_t size) {
    // The top-level meta box.
    std::size_t at = 0, metaStart = 0, metaEnd = 0;
    while (at + 8 <= size) {
        uint64_t length = shared::probe::BigEndian32(data + at);
        std::size_t header = 8;
        if (length == 1 && at + 16 <= size) {
            length = shared::probe::BigEndian64(data + at + 8);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < header)
            break;
        if (std::memcmp(data + at + 4, "meta", 4) == 0) {
            metaStart = at + header;
            metaEnd = static_cast<std::size_t>(std::min<uint64_t>(size, at + length));
            break;
        }
        if (length > size - at)
            break;
        at += static_cast<std::size_t>(length);
    }
    if (metaEnd == 0)
        return kHeif444BytesPerPixel;
    uint64_t worst = 0;
    for (std::size_t i = metaStart + 4; i + 4 <= metaEnd; ++i) {
        const uint8_t* type = data + i;
        const uint32_t length = shared::probe::BigEndian32(type - 4);
        if (length > metaEnd - (i - 4))
            continue;
        if (std::memcmp(type, "hvcC", 4) == 0 && length >= 8 + 17) {
            const int chroma = type[4 + 16] & 3; // 0 grey, 1 4:2:0, 2 4:2:2, 3 4:4:4
            worst = std::max(worst, chroma <= 1   ? kHeif420BytesPerPixel
                                    : chroma == 2 ? kHeif422BytesPerPixel
                                                  : kHeif444BytesPerPixel);
        } else if (std::memcmp(type, "av1C", 4) == 0 && length >= 8 + 4) {
            const uint8_t flags = type[4 + 2];
            const bool grey = (flags >> 4 & 1) != 0;
            const bool halfWidth = (flags >> 3 & 1) != 0;
            const bool halfHeight = (flags >> 2 & 1) != 0;
            worst = std::max(worst, grey || (halfWidth && halfHeight) ? kHeif420BytesPerPixel
                                    : halfWidth                       ? kHeif422BytesPerPixel
                                                                      : kHeif444BytesPerPixel);
        }
    }
    return worst == 0 ? kHeif444BytesPerPixel : worst;
}

// The first `limit` bytes of the file, or all of them when it holds no more.
std::vector<uint8_t> ReadHead(const std::string& path, uint64_t limit) {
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
const char* Av1Decoder() {
    static const char* const decoder = [] {
        const heif_decoder_descriptor* found[8] = {};
        const int count = heif_get_decoder_descriptors(heif_compression_AV1, found, 8);
        for (int i = 0; i < count; ++i)
            if (std::strcmp(heif_decoder_descriptor_get_id_name(found[i]), "aom") == 0)
                return "aom";
        return static_cast<const char*>(nullptr);
    }();
    return decoder;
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
    const HeifStreams streams = ReadHeifStreams(data, size);
    if (!CodedWithinPicture(streams))
        return false;
    const Context context = NewContext();
    if (!context ||
        heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code !=
            heif_error_Ok)
        return false;
    return DrawHeif(context.get(), BytesPerPixel(data, std::min(size, kHeadBytes)), streams.av1,
                    target, watch, expectedWidth, expectedHeight);
}

} // namespace

bool DrawHeifFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                  int32_t expectedWidth, int32_t expectedHeight) {
    // libheif reads the whole file either way; here it reads it from memory, where its streams
    // are checked first.
    if (target.Empty() || FileSize(path) > kMaxPictureMemory)
        return false;
    const std::vector<uint8_t> bytes = ReadHead(path, kMaxPictureMemory);
    return DrawHeifBytes(bytes.data(), bytes.size(), target, watch, expectedWidth, expectedHeight);
}

bool DrawHeifData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch) {
    return DrawHeifBytes(data, size, target, watch, 0, 0);
}

uint64_t HeifDecodeMemory(const std::string& path, int32_t width, int32_t height) {
    const std::vector<uint8_t> head = ReadHead(path, kHeadBytes);
    return kHeifFixedBytes + FileSize(path) +
           Pixels(width, height) * BytesPerPixel(head.data(), head.size());
}

} // namespace lister
