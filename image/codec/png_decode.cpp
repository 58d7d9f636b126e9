#include "image/codec/png_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>

#include "image/codec/colour_profile.h"
#include "image/codec/decode_limits.h"
#include "image/codec/over_white.h"
#include "image/codec/source_file.h"

namespace image {

namespace {

// Adam7: the even rows are complete once the sixth pass (index 5) is read; the seventh pass
// holds the odd rows, whole.
constexpr int kLastEvenRowPass = 5;
constexpr int kOddRowPass = 6;

struct Source {
    std::FILE* file = nullptr;
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

void ReadBytes(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    std::size_t got = 0;
    if (source->file != nullptr) {
        got = std::fread(out, 1, length, source->file);
    } else {
        got = std::min(length, source->size - source->position);
        std::memcpy(out, source->data + source->position, got);
        source->position += got;
    }
    if (got != length)
        png_error(png, "cut short");
}

// libpng's errors end the decode through the jump set in Decode; its warnings are not needed.
void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Frees libpng's structures whichever way the drawing ends.
class PngHandle {
public:
    PngHandle() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
        if (png_ != nullptr)
            info_ = png_create_info_struct(png_);
    }
    ~PngHandle() {
        if (png_ != nullptr)
            png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
    }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;
    bool Ready() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

struct DecodeState {
    RgbImage* target = nullptr;
    DecodeWatch* watch = nullptr;
    uint64_t dataBytes = 0; // size of the whole file
    int32_t expectedWidth = 0;
    int32_t expectedHeight = 0;
    std::unique_ptr<Resampler> resampler;
    std::vector<uint8_t> row; // one row as libpng gives it after the transforms
    std::vector<uint8_t> rgb; // the row over white
    std::unique_ptr<uint8_t[]> evenRows;
    std::unique_ptr<ColourTransform> colours; // the iCCP profile's colours to sRGB; null for none
};

// Hands one decoded row (RGB, or RGBA to be put over white) to the resampler.
void AddRow(DecodeState& state, int32_t y, const uint8_t* row, int channels, png_uint_32 width) {
    if (channels == 4) {
        StraightRgbaOverWhite(row, state.rgb.data(), width);
        row = state.rgb.data();
    }
    if (state.colours)
        row = state.colours->Apply(row, width);
    state.resampler->AddRow(y, row);
    state.watch->work.pixelsDecoded += width;
}

// Everything between setjmp and the libpng calls lives in `state` or is trivially destructible,
// so the jump back skips no destructor.
bool Decode(png_structp png, png_infop info, DecodeState& state) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, kMaxSourceSide, kMaxSourceSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    // Text, gamma, physical size and the like are skipped unread (and so are an animated PNG's
    // frame chunks): drawing needs only the header, palette, tRNS, the colour profile and IDAT.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static constexpr png_byte kProfileChunk[] = "iCCP";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kProfileChunk, 1);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels == 0 || pixels > kMaxSourcePixels)
        return false;
    if (state.expectedWidth > 0 && (width != static_cast<png_uint_32>(state.expectedWidth) ||
                                    height != static_cast<png_uint_32>(state.expectedHeight)))
        return false;
    // The picture's samples, at the least, come out of the file's deflate data.
    const uint64_t sampleBytes = pixels * png_get_channels(png, info) * depth / 8;
    if (sampleBytes > kMaxDeflateRatio * state.dataBytes + 1024 ||
        pixels > PixelsDrawnBudget(state.dataBytes))
        return false;
    if (state.watch->AbortNow()) // an abort asked for already
        return false;

    // A profile libpng accepted (a damaged or mismatched one is dropped with a warning) turns the
    // rows into sRGB; grey pictures, expanded to RGB below, take a grey profile.
    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    if (png_get_iCCP(png, info, &profileName, &compression, &profile, &profileBytes) != 0)
        state.colours = ColourTransform::ToSrgb(
            profile, profileBytes,
            (colourType & PNG_COLOR_MASK_COLOR) != 0 ? SourceColours::Rgb : SourceColours::Grey);

    png_set_expand(png); // palette to RGB, grey to 8 bits, tRNS to an alpha channel
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4) ||
        rowBytes != std::size_t{width} * static_cast<std::size_t>(channels))
        return false;

    state.row.resize(rowBytes);
    state.rgb.resize(std::size_t{width} * 3);
    state.resampler = std::make_unique<Resampler>(static_cast<int32_t>(width),
                                                  static_cast<int32_t>(height), *state.target);
    if (passes == 1) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (state.watch->AbortNow())
                return false;
            png_read_row(png, state.row.data(), nullptr);
            AddRow(state, static_cast<int32_t>(y), state.row.data(), channels, width);
        }
    } else {
        // libpng goes over every row in every pass and writes into each row only the pixels of
        // the pass, so an even row's buffer gathers its pixels over the first six passes.
        const std::size_t evenCount = (std::size_t{height} + 1) / 2;
        if (uint64_t{evenCount} * rowBytes > kMaxPictureMemory)
            return false;
        state.evenRows = std::make_unique_for_overwrite<uint8_t[]>(evenCount * rowBytes);
        state.watch->work.pictureBytes = evenCount * rowBytes;
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y) {
                if (state.watch->AbortNow())
                    return false;
                const bool even = y % 2 == 0;
                uint8_t* row = even && pass < kOddRowPass
                                   ? state.evenRows.get() + std::size_t{y / 2} * rowBytes
                                   : state.row.data();
                png_read_row(png, row, nullptr);
                if (pass == kOddRowPass && !even)
                    AddRow(state, static_cast<int32_t>(y), row, channels, width);
            }
            if (pass == kLastEvenRowPass) {
                for (std::size_t i = 0; i < evenCount; ++i)
                    AddRow(state, static_cast<int32_t>(2 * i), state.evenRows.get() + i * rowBytes,
                           channels, width);
                state.evenRows.reset();
            }
        }
    }
    state.resampler->Finish();
    return true;
}

bool DrawPng(RgbImage& target, DecodeWatch& watch, Source& source, uint64_t dataBytes,
             int32_t expectedWidth, int32_t expectedHeight) {
    if (target.Empty())
        return false;
    PngHandle handle;
    if (!handle.Ready())
        return false;
    png_set_read_fn(handle.png(), &source, ReadBytes);
    DecodeState state;
    state.target = &target;
    state.watch = &watch;
    state.dataBytes = dataBytes;
    state.expectedWidth = expectedWidth;
    state.expectedHeight = expectedHeight;
    return Decode(handle.png(), handle.info(), state);
}

} // namespace

bool DrawPngFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                 int32_t expectedWidth, int32_t expectedHeight) {
    const image::SourceFile opened(path);
    if (opened.File() == nullptr)
        return false;
    Source source;
    source.file = opened.File();
    return DrawPng(target, watch, source, opened.Size(), expectedWidth, expectedHeight);
}

bool DrawPngData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch) {
    Source source;
    source.data = data;
    source.size = size;
    return DrawPng(target, watch, source, size, 0, 0);
}

uint64_t PngDecodeMemory(const ProbeResult& probe) {
    const uint64_t w = static_cast<uint64_t>(std::max(probe.width, 0));
    const uint64_t h = static_cast<uint64_t>(std::max(probe.height, 0));
    // libpng's row and the row before it (up to 8 bytes a pixel each), the transformed row and
    // the row over white.
    const uint64_t rows = w * (8 + 8 + 4 + 3);
    return rows + (probe.layout.pngInterlaced ? (h + 1) / 2 * w * 4 : 0);
}

} // namespace image
