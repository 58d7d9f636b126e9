// The LZW decoding of a GIF frame's picture data, row by row. giflib reads the file's structure
// and hands over the compressed sub-blocks; the codes are decoded here, with a table that knows
// each string's length and holds it in pieces of eight pixels, so a string is written straight
// into the row from its end, eight pixels a store, and only the part of a string that runs past
// the row waits in a carry buffer.
//
// Damaged data is met as giflib's own line decoder meets it, so a file decodes, or fails, the
// same either way: a code past the next free one, a string of 4096 or more, an end-of-data code
// or the end of the sub-blocks before the rows asked for, and a full table (4096 codes), after
// which codes stay 12 bits wide and add nothing until a clear code. Data that well-formed LZW
// never holds is decoded by a step-by-step path that follows giflib code for code; the fast path
// takes over again at the next clear code.
#pragma once

#include <array>
#include <cstdint>

namespace image {

// Where the compressed data comes from: the sub-blocks of one frame, in order.
class GifCodeBlocks {
public:
    enum class Read {
        Block,  // `data` and `size` hold the next sub-block (1 to 255 bytes)
        End,    // the empty sub-block that ends the frame's data
        Failed, // the data could not be read (the file ends inside it)
    };
    virtual ~GifCodeBlocks() = default;
    // The LZW minimum code size (0 to 8) and the first sub-block. Asked once, when the first
    // code is needed.
    virtual Read First(int& minCodeSize, const uint8_t*& data, int& size) = 0;
    // The sub-block after the last one read.
    virtual Read Next(const uint8_t*& data, int& size) = 0;
};

class GifLzwDecoder {
public:
    explicit GifLzwDecoder(GifCodeBlocks& blocks);

    // Decodes the next `width` pixels (colour indices) into `row`. False when the data is
    // damaged or ends before them; the decoder is then of no further use.
    bool DecodeRow(uint8_t* row, int width);
    // Reads the sub-blocks left, up to the empty one that ends the frame's data, as giflib does
    // once a frame's last pixel is decoded. False when the file ends first.
    bool SkipToEnd();

private:
    static constexpr int kTableSize = 4096;   // 12-bit codes
    static constexpr uint16_t kNoCode = 4098; // an entry not yet defined

    bool Start();
    bool Refill();
    void Clear();
    // Decodes one code giflib's way, with its stack, when the data has gone outside what
    // well-formed LZW holds. Pushes the pixels on `stack_`; false where giflib fails.
    bool SlowCode(int code);

    GifCodeBlocks& blocks_;
    bool started_ = false;
    bool failed_ = false;

    // Bit reader over the current sub-block.
    const uint8_t* in_ = nullptr;
    const uint8_t* inEnd_ = nullptr;
    uint64_t bits_ = 0;
    int bitCount_ = 0;

    // Code state, as giflib keeps it: the running code counts the codes read since the last
    // clear (it stops at 4097), the entry a code defines is the running code less two.
    int minCodeSize_ = 0;
    int clearCode_ = 0;
    int runningCode_ = 0;
    int runningBits_ = 0;
    int maxCode1_ = 0;
    int lastCode_ = kNoCode;
    // True once the table may hold entries the fast path cannot follow, until the next clear.
    bool slow_ = false;

    // The table as giflib keeps it: each code's string is the string of its prefix code (kNoCode
    // while the code is undefined) and a last pixel. The step-by-step path follows these.
    std::array<uint16_t, kTableSize> prefix_{};
    std::array<uint8_t, kTableSize> suffix_{};
    // The same strings in pieces of eight pixels, for writing a string eight pixels at a time:
    // a string's last piece (its last 1 to 8 pixels, at the start of `tail`) and the code of the
    // string before that piece (whose length is a multiple of eight), with the string's length.
    // Twelve bytes an entry, so that the table stays small in the cache.
    struct Entry {
        uint8_t tail[8];
        uint16_t head;
        uint16_t length;
    };
    std::array<Entry, kTableSize> table_{};
    std::array<uint8_t, kTableSize> first_{}; // each string's first pixel

    // Pixels of the last string still to go into the next rows, in order.
    std::array<uint8_t, kTableSize + 8> carry_{}; // 8 bytes to spare for the pieces' stores
    int carryPos_ = 0;
    int carryEnd_ = 0;
    // The step-by-step path's stack (pixels from the string's end).
    std::array<uint8_t, kTableSize + 1> stack_{};
    int stackSize_ = 0;
};

} // namespace image
