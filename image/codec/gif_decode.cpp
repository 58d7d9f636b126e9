#include "image/codec/gif_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "image/codec/decode_limits.h"
#include "image/codec/gif_lzw.h"
#include "image/codec/resample.h"

namespace image {

namespace {

struct MemorySource {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
};

int ReadFromFile(GifFileType* gif, GifByteType* buffer, int length) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(length), file));
}

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<MemorySource*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(length), source->size - source->position);
    std::memcpy(buffer, source->data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

// Closes the decoder whichever way the drawing ends.
class GifHandle {
public:
    explicit GifHandle(GifFileType* gif) : gif_(gif) {}
    ~GifHandle() {
        if (gif_ != nullptr) {
            int error = 0;
            DGifCloseFile(gif_, &error);
        }
    }
    GifHandle(const GifHandle&) = delete;
    GifHandle& operator=(const GifHandle&) = delete;
    GifFileType* get() const { return gif_; }

private:
    GifFileType* gif_;
};

// The frame's compressed data as giflib reads it from the file, one sub-block at a time.
class GiflibCodeBlocks : public GifCodeBlocks {
public:
    explicit GiflibCodeBlocks(GifFileType* gif) : gif_(gif) {}
    Read First(int& minCodeSize, const uint8_t*& data, int& size) override {
        GifByteType* block = nullptr;
        if (DGifGetCode(gif_, &minCodeSize, &block) == GIF_ERROR)
            return Read::Failed;
        return Take(block, data, size);
    }
    Read Next(const uint8_t*& data, int& size) override {
        GifByteType* block = nullptr;
        if (DGifGetCodeNext(gif_, &block) == GIF_ERROR)
            return Read::Failed;
        return Take(block, data, size);
    }

private:
    // giflib gives a sub-block with its length first, and none for the empty one.
    static Read Take(const GifByteType* block, const uint8_t*& data, int& size) {
        if (block == nullptr)
            return Read::End;
        size = block[0];
        data = block + 1;
        return Read::Block;
    }

    GifFileType* gif_;
};

// How many rows must be decoded, in the file's order, to reach every row of the frame that shows
// on the screen (its first `rowsShown` rows): all of them up to the last one that shows.
int64_t RowsToDecode(const GifImageDesc& frame, int rowsShown) {
    if (!frame.Interlace)
        return rowsShown;
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    int64_t index = 0, last = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int r = kStart[pass]; r < frame.Height; r += kStep[pass]) {
            ++index;
            if (r < rowsShown)
                last = index;
        }
    return last;
}

// `dataBytes` is the size of the whole file: the screen drawn and the frame's pixels decoded are
// each bounded by it (an empty screen costs its pixels in the resampler as a frame does).
bool DrawFirstFrame(GifFileType* gif, uint64_t dataBytes, RgbImage& target, DecodeWatch& watch,
                    ShrinkFilter shrink) {
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    const uint64_t screenPixels =
        uint64_t(std::max(screenWidth, 0)) * uint64_t(std::max(screenHeight, 0));
    if (screenPixels == 0 || screenPixels > kMaxSourcePixels ||
        screenPixels > PixelsDrawnBudget(dataBytes))
        return false;

    int transparent = -1; // from the graphic control extension before the frame
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return false;
        if (record == TERMINATE_RECORD_TYPE)
            return false; // no frame at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                transparent = (block[1] & 1) != 0 ? block[4] : -1;
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return false;
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        return false;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;

    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr || frame.Width <= 0 || frame.Height <= 0)
        return false;

    // A frame may be far larger than the screen it is drawn on. Only the part inside the screen
    // is drawn, and since the picture data can only be decoded in order, decoding stops after
    // the last row that shows; a frame that shows nothing is not decoded at all. Each row is
    // decoded whole into one row's buffer, so what a frame costs is its width times the rows
    // decoded; a frame that needs more than a screen's worth of pixels is refused.
    const int rowsShown = std::clamp(screenHeight - frame.Top, 0, frame.Height);
    const int columnsShown = std::clamp(screenWidth - frame.Left, 0, frame.Width);
    const int64_t rowsToDecode = columnsShown == 0 ? 0 : RowsToDecode(frame, rowsShown);
    const uint64_t framePixels =
        static_cast<uint64_t>(rowsToDecode) * static_cast<uint64_t>(frame.Width);
    if (framePixels > kMaxGifPixelsDecoded || framePixels > PixelsDrawnBudget(dataBytes))
        return false;

    // The screen is composed over white: pixels the first frame leaves transparent, and the rows
    // and columns it does not cover, are white, so the picture depends on this file alone. The
    // row buffer is white once; each row then writes only the columns the frame covers.
    std::vector<uint8_t> line(static_cast<std::size_t>(frame.Width));
    std::vector<uint8_t> rgb(static_cast<std::size_t>(screenWidth) * 3, 255);
    Resampler resampler(screenWidth, screenHeight, target, shrink);
    const int firstRow = std::min(frame.Top, screenHeight);
    // The frame's rows that show are all decoded (a frame with no column on the screen has none).
    const int endRow = rowsToDecode == 0 ? firstRow : firstRow + rowsShown;
    for (int y = 0; y < screenHeight; ++y)
        if (y < firstRow || y >= endRow)
            resampler.AddRow(y, rgb.data());

    // Each index's colour, four bytes an entry so that a pixel is one copy: the transparent
    // index is white and an index past the colour table black.
    uint8_t palette[256][4];
    for (int index = 0; index < 256; ++index) {
        uint8_t* entry = palette[index];
        if (index == transparent) {
            entry[0] = entry[1] = entry[2] = 255;
        } else if (index < colours->ColorCount) {
            const GifColorType& c = colours->Colors[index];
            entry[0] = c.Red, entry[1] = c.Green, entry[2] = c.Blue;
        } else {
            entry[0] = entry[1] = entry[2] = 0;
        }
        entry[3] = 0;
    }

    GiflibCodeBlocks blocks(gif);
    // Its tables take some 70 KB: on the heap, not on a worker thread's stack.
    const auto decoder = std::make_unique<GifLzwDecoder>(blocks);
    // Row order of the file: four passes when interlaced.
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    int64_t decoded = 0;
    for (int pass = 0; pass < passes && decoded < rowsToDecode; ++pass) {
        const int start = frame.Interlace ? kStart[pass] : 0;
        const int step = frame.Interlace ? kStep[pass] : 1;
        for (int r = start; r < frame.Height && decoded < rowsToDecode; r += step) {
            if (watch.AbortNow() || !decoder->DecodeRow(line.data(), frame.Width))
                return false;
            ++decoded;
            watch.work.pixelsDecoded += static_cast<uint64_t>(frame.Width);
            // Once the frame's last pixel is decoded, the rest of its data is read up to its end,
            // and a file that ends before is refused, as giflib's line decoder does.
            if (decoded == frame.Height && !decoder->SkipToEnd())
                return false;
            const int y = frame.Top + r;
            if (r >= rowsShown)
                continue;
            // Four bytes are copied a pixel, the fourth overwritten by the next pixel; the last
            // pixel copies three, leaving the white beyond the frame as it is.
            uint8_t* out = &rgb[static_cast<std::size_t>(frame.Left) * 3];
            const uint8_t* indices = line.data();
            for (int x = 0; x + 1 < columnsShown; ++x, out += 3)
                std::memcpy(out, palette[indices[x]], 4);
            std::memcpy(out, palette[indices[columnsShown - 1]], 3);
            resampler.AddRow(y, rgb.data());
        }
    }
    resampler.Finish();
    return true;
}

} // namespace

bool DrawGifFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                 ShrinkFilter shrink) {
    if (target.Empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    struct stat info {};
    const uint64_t size = fstat(fileno(file), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    int error = 0;
    bool ok = false;
    {
        GifHandle gif(DGifOpen(file, ReadFromFile, &error));
        ok = gif.get() != nullptr && DrawFirstFrame(gif.get(), size, target, watch, shrink);
    }
    std::fclose(file);
    return ok;
}

bool DrawGifFile(const std::string& path, RgbImage& target, DecodeWatch& watch) {
    return DrawGifFile(path, target, watch, ShrinkFilter::Lanczos3);
}

bool DrawGifData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch,
                 ShrinkFilter shrink) {
    if (target.Empty())
        return false;
    MemorySource source{data, size, 0};
    int error = 0;
    GifHandle gif(DGifOpen(&source, ReadFromMemory, &error));
    return gif.get() != nullptr && DrawFirstFrame(gif.get(), size, target, watch, shrink);
}

bool DrawGifData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch) {
    return DrawGifData(data, size, target, watch, ShrinkFilter::Lanczos3);
}

} // namespace image
