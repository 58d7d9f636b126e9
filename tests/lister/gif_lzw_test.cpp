// The GIF drawing's own LZW decoder against giflib's line decoder: over every GIF of the shared
// corpus and over pictures made here (interlaced, a frame larger than or offset on its screen,
// transparency, codes widening to 12 bits, a full table with and without a clear code, strings
// longer than a row, damaged and cut-short data), each draws the same picture bit for bit as
// giflib's DGifGetLine path draws it, with the same pixels decoded, or both refuse it.
#include "image/codec/decode_limits.h"
#include "image/codec/gif_decode.h"
#include "tests/support/temp_folder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace image;

namespace {

// ---- The reference: giflib decodes each row (DGifGetLine), drawn as the product drew it. ----

struct MemorySource {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<MemorySource*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(length), source->size - source->position);
    std::memcpy(buffer, source->data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

int64_t ReferenceRowsToDecode(const GifImageDesc& frame, int rowsShown) {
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

bool ReferenceDrawFirstFrame(GifFileType* gif, uint64_t dataBytes, RgbImage& target,
                             DecodeWatch& watch, ShrinkFilter shrink) {
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    const uint64_t screenPixels =
        uint64_t(std::max(screenWidth, 0)) * uint64_t(std::max(screenHeight, 0));
    if (screenPixels == 0 || screenPixels > kMaxSourcePixels ||
        screenPixels > PixelsDrawnBudget(dataBytes))
        return false;
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return false;
        if (record == TERMINATE_RECORD_TYPE)
            return false;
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
    const int rowsShown = std::clamp(screenHeight - frame.Top, 0, frame.Height);
    const int columnsShown = std::clamp(screenWidth - frame.Left, 0, frame.Width);
    const int64_t rowsToDecode = columnsShown == 0 ? 0 : ReferenceRowsToDecode(frame, rowsShown);
    const uint64_t framePixels =
        static_cast<uint64_t>(rowsToDecode) * static_cast<uint64_t>(frame.Width);
    if (framePixels > kMaxGifPixelsDecoded || framePixels > PixelsDrawnBudget(dataBytes))
        return false;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    const std::vector<uint8_t> white(static_cast<std::size_t>(screenWidth) * 3, 255);
    std::vector<uint8_t> rgb(white.size());
    Resampler resampler(screenWidth, screenHeight, target, shrink);
    const int firstRow = std::min(frame.Top, screenHeight);
    const int endRow = rowsToDecode == 0 ? firstRow : firstRow + rowsShown;
    for (int y = 0; y < screenHeight; ++y)
        if (y < firstRow || y >= endRow)
            resampler.AddRow(y, white.data());
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    int64_t decoded = 0;
    for (int pass = 0; pass < passes && decoded < rowsToDecode; ++pass) {
        const int start = frame.Interlace ? kStart[pass] : 0;
        const int step = frame.Interlace ? kStep[pass] : 1;
        for (int r = start; r < frame.Height && decoded < rowsToDecode; r += step) {
            if (watch.AbortNow() || DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                return false;
            ++decoded;
            watch.work.pixelsDecoded += static_cast<uint64_t>(frame.Width);
            const int y = frame.Top + r;
            if (r >= rowsShown)
                continue;
            rgb = white;
            for (int x = 0; x < columnsShown; ++x) {
                const int index = line[static_cast<std::size_t>(x)];
                if (index == transparent)
                    continue;
                uint8_t* p = &rgb[static_cast<std::size_t>(frame.Left + x) * 3];
                if (index < colours->ColorCount) {
                    const GifColorType& c = colours->Colors[index];
                    p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
                } else {
                    p[0] = p[1] = p[2] = 0;
                }
            }
            resampler.AddRow(y, rgb.data());
        }
    }
    resampler.Finish();
    return true;
}

bool ReferenceDraw(const std::string& bytes, RgbImage& target, DecodeWatch& watch,
                   ShrinkFilter shrink) {
    MemorySource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (gif == nullptr)
        return false;
    const bool ok = ReferenceDrawFirstFrame(gif, bytes.size(), target, watch, shrink);
    DGifCloseFile(gif, &error);
    return ok;
}

RgbImage Blank(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 7);
    return image;
}

struct Drawing {
    bool drawn = false;
    uint64_t pixelsDecoded = 0;
    RgbImage picture;
};

Drawing DrawBoth(const std::string& bytes, int width, int height, ShrinkFilter shrink,
                 bool reference) {
    Drawing drawing;
    drawing.picture = Blank(width, height);
    DecodeWatch watch;
    drawing.drawn = reference ? ReferenceDraw(bytes, drawing.picture, watch, shrink)
                              : DrawGifData(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            bytes.size(), drawing.picture, watch, shrink);
    drawing.pixelsDecoded = watch.work.pixelsDecoded;
    return drawing;
}

// The screen's size from the header (0 x 0 when there is none).
std::pair<int, int> ScreenOf(const std::string& bytes) {
    if (bytes.size() < 10)
        return {0, 0};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    return {byte(6) | byte(7) << 8, byte(8) | byte(9) << 8};
}

// Draws `bytes` both ways at the screen's own size (every pixel as decoded; a large screen
// reduced to at most 1024 a side) and at 32 x 32 through the box, as the fingerprint does, and
// reports a difference. Returns whether the new decoder drew it.
bool ExpectSameAsGiflib(const std::string& bytes, const std::string& name) {
    auto [width, height] = ScreenOf(bytes);
    width = std::clamp(width, 1, 1024);
    height = std::clamp(height, 1, 1024);
    bool drawn = false;
    for (const auto& [w, h, shrink] : {std::tuple{width, height, ShrinkFilter::Lanczos3},
                                       std::tuple{32, 32, ShrinkFilter::Box}}) {
        const Drawing ours = DrawBoth(bytes, w, h, shrink, false);
        const Drawing theirs = DrawBoth(bytes, w, h, shrink, true);
        EXPECT_EQ(ours.drawn, theirs.drawn) << name << " at " << w << "x" << h;
        if (ours.drawn && theirs.drawn) {
            EXPECT_EQ(ours.pixelsDecoded, theirs.pixelsDecoded) << name;
            EXPECT_TRUE(ours.picture.pixels == theirs.picture.pixels)
                << name << ": pictures differ at " << w << "x" << h;
        }
        drawn = ours.drawn;
    }
    return drawn;
}

// ---- Pictures made here: an LZW encoder and a writer of its codes, and the file around them. ----

// Packs codes as a decoder reads them: the width starts one above the minimum code size and
// grows as giflib's decoder grows it (and stays at 12 bits), a clear code starting over.
class CodeWriter {
public:
    explicit CodeWriter(int minCodeSize) : minCodeSize_(minCodeSize) { Reset(); }
    void Put(int code) {
        bits_ |= static_cast<uint64_t>(code) << count_;
        count_ += width_;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<char>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
        if (running_ < 4097 && ++running_ > max_ && width_ < 12) {
            max_ <<= 1;
            ++width_;
        }
        if (code == 1 << minCodeSize_)
            Reset();
    }
    void Put(const std::vector<int>& codes) {
        for (const int code : codes)
            Put(code);
    }
    std::string Bytes() const {
        std::string bytes = bytes_;
        if (count_ > 0)
            bytes.push_back(static_cast<char>(bits_ & 0xFF));
        return bytes;
    }

private:
    void Reset() {
        running_ = (1 << minCodeSize_) + 2;
        width_ = minCodeSize_ + 1;
        max_ = 1 << width_;
    }
    int minCodeSize_;
    int running_ = 0, width_ = 0, max_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
    std::string bytes_;
};

// The LZW codes of `pixels` (a clear code first). A full table of 4096 entries is either
// followed by a clear code, or kept as it is (the clear deferred: codes stay 12 bits wide).
std::vector<int> Encode(const std::vector<uint8_t>& pixels, int minCodeSize, bool clearWhenFull,
                        bool endCode = true) {
    const int clear = 1 << minCodeSize;
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    std::vector<int> codes{clear};
    int string = pixels.at(0);
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int pixel = pixels[i];
        const auto found = table.find({string, pixel});
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        codes.push_back(string);
        if (next < 4096) {
            table[{string, pixel}] = next++;
        } else if (clearWhenFull) {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
        }
        string = pixel;
    }
    codes.push_back(string);
    if (endCode)
        codes.push_back(clear + 1);
    return codes;
}

struct Layout {
    int screenWidth, screenHeight;
    int left = 0, top = 0, width = 0, height = 0; // the frame (0 x 0: the screen's size)
    bool interlaced = false;
    int colourBits = 2;   // colour table entries: 2^colourBits
    bool local = false;   // the table is the frame's own, not the screen's
    int transparent = -1; // the graphic control extension's transparent index
    int minCodeSize = 2;  // LZW minimum code size written
    int subBlock = 255;   // bytes per data sub-block
    bool endBlock = true; // the empty sub-block after the data
};

// Distinct colours per index, so that any misplaced index shows.
void PutColourTable(std::string& out, int bits) {
    for (int i = 0; i < 1 << bits; ++i)
        out += {static_cast<char>(i * 37 + 11), static_cast<char>(i * 91 + 3),
                static_cast<char>(255 - i * 13)};
}

void PutWord(std::string& out, int value) {
    out += {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string MakeGif(const Layout& layout, const std::string& data) {
    const int width = layout.width != 0 ? layout.width : layout.screenWidth;
    const int height = layout.height != 0 ? layout.height : layout.screenHeight;
    std::string out = "GIF89a";
    PutWord(out, layout.screenWidth);
    PutWord(out, layout.screenHeight);
    out += static_cast<char>(layout.local ? 0x70 : 0xF0 | (layout.colourBits - 1));
    out += {0, 0};
    if (!layout.local)
        PutColourTable(out, layout.colourBits);
    if (layout.transparent >= 0)
        out += {'\x21', '\xF9', 4, 1, 0, 0, static_cast<char>(layout.transparent), 0};
    out += ',';
    PutWord(out, layout.left);
    PutWord(out, layout.top);
    PutWord(out, width);
    PutWord(out, height);
    out += static_cast<char>((layout.local ? 0x80 | (layout.colourBits - 1) : 0) |
                             (layout.interlaced ? 0x40 : 0));
    if (layout.local)
        PutColourTable(out, layout.colourBits);
    out += static_cast<char>(layout.minCodeSize);
    for (std::size_t i = 0; i < data.size(); i += static_cast<std::size_t>(layout.subBlock)) {
        const std::size_t size =
            std::min(data.size() - i, static_cast<std::size_t>(layout.subBlock));
        out += static_cast<char>(size);
        out += data.substr(i, size);
    }
    if (layout.endBlock)
        out += '\0';
    out += ';';
    return out;
}

// Pixels below `colours`, in runs of random length up to `run` (1: noise).
std::vector<uint8_t> Pixels(std::size_t count, int colours, int run, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels;
    while (pixels.size() < count) {
        const auto colour = static_cast<uint8_t>(random() % static_cast<uint32_t>(colours));
        const std::size_t length = 1 + random() % static_cast<uint32_t>(run);
        pixels.insert(pixels.end(), std::min(length, count - pixels.size()), colour);
    }
    return pixels;
}

std::string Encoded(const Layout& layout, const std::vector<uint8_t>& pixels,
                    bool clearWhenFull = true) {
    CodeWriter writer(layout.minCodeSize);
    writer.Put(Encode(pixels, layout.minCodeSize, clearWhenFull));
    return MakeGif(layout, writer.Bytes());
}

std::string Codes(const Layout& layout, const std::vector<int>& codes) {
    CodeWriter writer(layout.minCodeSize);
    writer.Put(codes);
    return MakeGif(layout, writer.Bytes());
}

} // namespace

TEST(GifLzw, DrawsEveryCorpusGifAsGiflibDoes) {
    const std::filesystem::path corpus(IMAGE_CORPUS_DIR);
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    int gifs = 0, drawn = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = testsupport::ReadFile(entry.path().string());
        if (bytes.compare(0, 3, "GIF") != 0)
            continue;
        ++gifs;
        drawn += ExpectSameAsGiflib(bytes, entry.path().string());
    }
    // The corpus holds 157 GIFs, most of them drawable, some damaged beyond drawing.
    EXPECT_GE(gifs, 150);
    EXPECT_GE(drawn, 100);
}

TEST(GifLzw, DrawsMadePicturesAsGiflibDoes) {
    enum class Expect { Drawn, Refused };
    struct Case {
        const char* name;
        std::string bytes;
        Expect expect;
    };
    const auto noise = [](int w, int h, int colours, uint32_t seed) {
        return Pixels(static_cast<std::size_t>(w) * h, colours, 1, seed);
    };
    const Layout plain{48, 32};
    Layout interlaced{37, 29};
    interlaced.interlaced = true;
    Layout largeFrame{20, 10};
    largeFrame.width = 40, largeFrame.height = 30;
    Layout largeInterlaced = largeFrame;
    largeInterlaced.interlaced = true;
    Layout offset{50, 40};
    offset.left = 30, offset.top = 25, offset.width = 30, offset.height = 20;
    Layout transparent{40, 30};
    transparent.colourBits = 2, transparent.minCodeSize = 3, transparent.transparent = 5;
    Layout local{30, 20};
    local.local = true, local.colourBits = 8, local.minCodeSize = 8;
    Layout narrow{7, 200};
    narrow.subBlock = 5;
    Layout full{200, 200};
    full.colourBits = 3, full.minCodeSize = 3;
    Layout bilevel{64, 48};
    bilevel.colourBits = 1, bilevel.minCodeSize = 1;
    Layout noEnd = plain;
    noEnd.endBlock = false;

    // A full table left as it is, then a clear code and a fresh table.
    CodeWriter deferredThenClear(3);
    const std::vector<uint8_t> firstHalf = noise(200, 100, 8, 5);
    const std::vector<uint8_t> secondHalf = noise(200, 100, 8, 6);
    deferredThenClear.Put(Encode(firstHalf, 3, false, false));
    deferredThenClear.Put(Encode(secondHalf, 3, false));

    const std::vector<Case> cases = {
        {"plain", Encoded(plain, noise(48, 32, 4, 1)), Expect::Drawn},
        {"interlaced", Encoded(interlaced, noise(37, 29, 4, 2)), Expect::Drawn},
        {"frame larger than the screen", Encoded(largeFrame, noise(40, 30, 4, 3)), Expect::Drawn},
        {"interlaced frame larger than the screen", Encoded(largeInterlaced, noise(40, 30, 4, 3)),
         Expect::Drawn},
        {"frame offset, partly off the screen", Encoded(offset, noise(30, 20, 4, 4)),
         Expect::Drawn},
        // Indices 4 to 7 lie past the four-colour table; 5 is the transparent one.
        {"transparent index and indices past the table", Encoded(transparent, noise(40, 30, 8, 7)),
         Expect::Drawn},
        {"local table, 8-bit codes", Encoded(local, noise(30, 20, 256, 8)), Expect::Drawn},
        {"1-bit codes", Encoded(bilevel, noise(64, 48, 2, 9)), Expect::Drawn},
        // Runs of up to 300 pixels on rows of 7: strings of many rows each, in 5-byte blocks.
        {"strings longer than a row", Encoded(narrow, Pixels(7 * 200, 4, 300, 10)), Expect::Drawn},
        {"full table, cleared", Encoded(full, noise(200, 200, 8, 11)), Expect::Drawn},
        {"full table, clear deferred", Encoded(full, noise(200, 200, 8, 11), false), Expect::Drawn},
        {"full table, clear deferred, then cleared", MakeGif(full, deferredThenClear.Bytes()),
         Expect::Drawn},
        // No clear code first, and codes that repeat the entry being defined.
        {"no clear code, repeated strings", Codes(Layout{6, 1}, {1, 6, 7, 0}), Expect::Drawn},
        // The data's last sub-block is not followed by the empty one: the file ends.
        {"end of data block missing", Encoded(noEnd, noise(48, 32, 4, 1)), Expect::Refused},
        {"end code before the last row", Codes(Layout{4, 2}, {4, 1, 2, 3, 0, 5}), Expect::Refused},
        {"undefined first code", Codes(Layout{4, 1}, {4, 7, 1, 1, 1}), Expect::Refused},
        {"undefined code after a clear", Codes(Layout{4, 2}, {4, 1, 2, 4, 6, 1, 1, 1, 1, 1, 1}),
         Expect::Refused},
        // A code one past the next free one (9 where 8 is next): giflib draws the last string
        // and a pixel 2, and decodes on.
        {"code past the next free one", Codes(Layout{8, 1}, {4, 1, 2, 0, 9, 0, 0, 0, 5}),
         Expect::Drawn},
        // The bad code becomes the prefix of the entry it names: a chain that loops.
        {"code past the next free one, then used", Codes(Layout{8, 2}, {4, 1, 2, 0, 9, 0, 9, 0}),
         Expect::Refused},
        {"data sub-blocks end before the rows", Codes(plain, {4, 1, 2, 3, 0, 1}), Expect::Refused},
    };
    for (const Case& c : cases) {
        const bool drawn = ExpectSameAsGiflib(c.bytes, c.name);
        EXPECT_EQ(drawn, c.expect == Expect::Drawn) << c.name;
    }
}

TEST(GifLzw, DecodesThePixelsEncoded) {
    // Independent of giflib: the picture at its own size holds each encoded pixel's colour.
    struct Case {
        const char* name;
        Layout layout;
        int colours, run;
        bool clearWhenFull;
    };
    Layout narrow{7, 200};
    narrow.subBlock = 3;
    Layout full{200, 200};
    full.colourBits = 3, full.minCodeSize = 3;
    Layout wide{255, 40};
    wide.colourBits = 8, wide.minCodeSize = 8;
    const Case cases[] = {
        {"strings longer than a row", narrow, 4, 300, true},
        {"full table, clear deferred", full, 8, 1, false},
        {"full table, cleared", full, 8, 2, true},
        {"8-bit codes", wide, 256, 3, true},
    };
    for (const Case& c : cases) {
        const int w = c.layout.screenWidth, h = c.layout.screenHeight;
        const std::vector<uint8_t> pixels =
            Pixels(static_cast<std::size_t>(w) * h, c.colours, c.run, 42);
        const std::string bytes = Encoded(c.layout, pixels, c.clearWhenFull);
        std::string table;
        PutColourTable(table, c.layout.colourBits);
        RgbImage picture = Blank(w, h);
        DecodeWatch watch;
        ASSERT_TRUE(DrawGifData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                picture, watch))
            << c.name;
        int wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k)
                wrong += picture.pixels[i * 3 + k] !=
                         static_cast<uint8_t>(table[std::size_t{pixels[i]} * 3 + k]);
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(GifLzw, DamagedDataFailsOrDrawsAsGiflibDoes) {
    // Every length the file can be cut to, and single bytes of the data changed at random
    // (sub-block lengths included): the same outcome and picture as giflib's each time.
    Layout layout{23, 17};
    layout.interlaced = true, layout.colourBits = 3, layout.minCodeSize = 3, layout.subBlock = 9;
    const std::string whole = Encoded(layout, Pixels(23 * 17, 8, 4, 12));
    const std::size_t dataStart = 13 + 3 * 8 + 10; // header, colour table, frame descriptor
    ASSERT_TRUE(ExpectSameAsGiflib(whole, "whole"));
    int drawnCut = 0;
    for (std::size_t length = dataStart; length < whole.size(); ++length)
        drawnCut += ExpectSameAsGiflib(whole.substr(0, length), "cut at " + std::to_string(length));
    EXPECT_EQ(drawnCut, 1); // only without the trailer's last byte, which is never read
    std::mt19937 random(2026);
    int drawnChanged = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = whole;
        for (int changes = 1 + static_cast<int>(random() % 3); changes > 0; --changes)
            bytes[dataStart + random() % (whole.size() - dataStart - 2)] =
                static_cast<char>(random());
        drawnChanged += ExpectSameAsGiflib(bytes, "changed, round " + std::to_string(round));
    }
    // Both outcomes occur: damage giflib draws through and damage it refuses.
    EXPECT_GT(drawnChanged, 0);
    EXPECT_LT(drawnChanged, 3000);
}
