#include "image/codec/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kLargestCode = 4095;
// The running code stops here: the entry a code defines is then the last one, 4095.
constexpr int kRunningCodeLimit = kLargestCode + 2;

// The pixels in a string's last piece: 1 to 8.
inline int TailSize(int length) {
    return ((length - 1) & 7) + 1;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

} // namespace

GifLzwDecoder::GifLzwDecoder(GifCodeBlocks& blocks) : blocks_(blocks) {}

bool GifLzwDecoder::Start() {
    started_ = true;
    const uint8_t* data = nullptr;
    int size = 0;
    if (blocks_.First(minCodeSize_, data, size) != GifCodeBlocks::Read::Block || minCodeSize_ < 0 ||
        minCodeSize_ > 8)
        return false;
    in_ = data;
    inEnd_ = data + size;
    clearCode_ = 1 << minCodeSize_;
    for (int c = 0; c < clearCode_; ++c) {
        Entry& entry = table_[static_cast<std::size_t>(c)];
        entry.tail[0] = static_cast<uint8_t>(c);
        entry.head = kNoCode;
        entry.length = 1;
        first_[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c);
        suffix_[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c);
        // Never followed (a pixel ends every chain); marked so that the fast path takes a
        // pixel as a string of one.
        prefix_[static_cast<std::size_t>(c)] = 0;
    }
    Clear();
    return true;
}

void GifLzwDecoder::Clear() {
    std::fill(prefix_.begin() + clearCode_, prefix_.end(), kNoCode);
    runningCode_ = clearCode_ + 2;
    runningBits_ = minCodeSize_ + 1;
    maxCode1_ = 1 << runningBits_;
    lastCode_ = kNoCode;
    slow_ = false;
}

// Brings at least runningBits_ bits into the reader, taking the next sub-block only when the
// current one is used up and the code still needs bits (as giflib reads no further ahead, a
// sub-block past the last code needed is never asked for).
bool GifLzwDecoder::Refill() {
    for (;;) {
        while (in_ < inEnd_ && bitCount_ <= 56) {
            bits_ |= uint64_t{*in_++} << bitCount_;
            bitCount_ += 8;
        }
        if (bitCount_ >= runningBits_)
            return true;
        const uint8_t* data = nullptr;
        int size = 0;
        if (blocks_.Next(data, size) != GifCodeBlocks::Read::Block)
            return false; // the data ends (or cannot be read) inside a code that is needed
        in_ = data;
        inEnd_ = data + size;
    }
}

bool GifLzwDecoder::SlowCode(int code) {
    // The first pixel of a code's string, found along its prefixes, with giflib's answers where
    // there is none: kNoCode for a chain that meets an undefined entry, and the code reached
    // after 4096 steps for one that loops. Only the low byte of either is ever kept.
    const auto prefixChar = [this](int c) {
        int steps = 0;
        while (c > clearCode_ && steps++ <= kLargestCode) {
            if (c > kLargestCode)
                return static_cast<int>(kNoCode);
            c = prefix_[static_cast<std::size_t>(c)];
        }
        return c;
    };
    const int slot = runningCode_ - 2;
    stackSize_ = 0;
    if (code < clearCode_) {
        stack_[stackSize_++] = static_cast<uint8_t>(code);
    } else {
        int crntPrefix = code;
        if (prefix_[static_cast<std::size_t>(code)] == kNoCode) {
            // Not defined: the last code's string and a first pixel (its own when the code is
            // the one being defined).
            crntPrefix = lastCode_;
            const auto pixel = static_cast<uint8_t>(prefixChar(code == slot ? lastCode_ : code));
            suffix_[static_cast<std::size_t>(slot)] = pixel;
            stack_[stackSize_++] = pixel;
        }
        while (stackSize_ < kLargestCode && crntPrefix > clearCode_ && crntPrefix <= kLargestCode) {
            stack_[static_cast<std::size_t>(stackSize_++)] =
                suffix_[static_cast<std::size_t>(crntPrefix)];
            crntPrefix = prefix_[static_cast<std::size_t>(crntPrefix)];
        }
        if (stackSize_ >= kLargestCode || crntPrefix > kLargestCode)
            return false; // a chain too long, looping, or meeting an undefined entry
        stack_[static_cast<std::size_t>(stackSize_++)] = static_cast<uint8_t>(crntPrefix);
    }
    if (lastCode_ != kNoCode && slot <= kLargestCode &&
        prefix_[static_cast<std::size_t>(slot)] == kNoCode) {
        prefix_[static_cast<std::size_t>(slot)] = static_cast<uint16_t>(lastCode_);
        suffix_[static_cast<std::size_t>(slot)] =
            static_cast<uint8_t>(prefixChar(code == slot ? lastCode_ : code));
    }
    return true;
}

bool GifLzwDecoder::DecodeRow(uint8_t* row, int width) {
    if (failed_)
        return false;
    int i = 0;
    if (carryPos_ < carryEnd_) {
        const int count = std::min(carryEnd_ - carryPos_, width);
        std::memcpy(row, carry_.data() + carryPos_, static_cast<std::size_t>(count));
        carryPos_ += count;
        i = count;
    }
    if (i < width && !started_ && !Start()) {
        failed_ = true;
        return false;
    }
    // The state the loop changes is held in locals (the row's bytes may alias anything).
    uint64_t bits = bits_;
    int bitCount = bitCount_;
    const uint8_t* in = in_;
    const uint8_t* inEnd = inEnd_;
    bool slow = slow_;
    int runningCode = runningCode_;
    int runningBits = runningBits_;
    int maxCode1 = maxCode1_;
    int lastCode = lastCode_;
    const int clearCode = clearCode_;
    Entry* const table = table_.data();
    uint16_t* const prefix = prefix_.data();
    uint8_t* const suffix = suffix_.data();
    uint8_t* const first = first_.data();
    const auto save = [&] {
        bits_ = bits, bitCount_ = bitCount, in_ = in, inEnd_ = inEnd, slow_ = slow;
        runningCode_ = runningCode, runningBits_ = runningBits, maxCode1_ = maxCode1;
        lastCode_ = lastCode;
    };
    const auto load = [&] {
        bits = bits_, bitCount = bitCount_, in = in_, inEnd = inEnd_, slow = slow_;
        runningCode = runningCode_, runningBits = runningBits_, maxCode1 = maxCode1_;
        lastCode = lastCode_;
    };
    const auto fail = [&] {
        save();
        failed_ = true;
        return false;
    };
    while (i < width) {
        // The next code, of runningBits bits.
        if (bitCount < runningBits) {
            if (kLittleEndian && inEnd - in >= 8) {
                // Eight bytes at once; the whole bytes that fit are counted. The bits of the
                // next byte that also came in lie where that byte goes, and are put there
                // again as they are.
                uint64_t word = 0;
                std::memcpy(&word, in, 8);
                bits |= word << bitCount;
                in += (63 - bitCount) >> 3;
                bitCount |= 56;
            } else {
                save();
                const bool more = Refill();
                load();
                if (!more)
                    return fail();
            }
        }
        const int code = static_cast<int>(bits & ((uint64_t{1} << runningBits) - 1));
        bits >>= runningBits;
        bitCount -= runningBits;
        // Codes widen once the running code passes what the width holds; at 12 bits, and once
        // the running code reaches its limit, they stay as they are.
        if (runningCode < kRunningCodeLimit && ++runningCode > maxCode1 &&
            runningBits < kMaxCodeBits) {
            maxCode1 <<= 1;
            ++runningBits;
        }

        const int slot = runningCode - 2;
        int length = 0;
        bool defining = false; // the code being defined: the last string and its first pixel
        if (!slow && prefix[code] != kNoCode) {
            length = table[code].length;
        } else if (code == clearCode) {
            save();
            Clear();
            load();
            continue;
        } else if (code == clearCode + 1) { // the end of the data, before the pixels asked for
            return fail();
        } else if (!slow && code == slot && lastCode != kNoCode) {
            length = table[lastCode].length + 1;
            defining = true;
        } else {
            // A code past the next free one, or an undefined first code: from here to the next
            // clear code, giflib's way.
            slow = true;
            save();
            const bool decoded = SlowCode(code);
            if (!decoded)
                return fail();
            lastCode = code;
            // The stack holds the string from its end: the top goes first, the rest waits.
            while (stackSize_ > 0 && i < width)
                row[i++] = stack_[static_cast<std::size_t>(--stackSize_)];
            carryPos_ = 0;
            carryEnd_ = 0;
            while (stackSize_ > 0)
                carry_[static_cast<std::size_t>(carryEnd_++)] =
                    stack_[static_cast<std::size_t>(--stackSize_)];
            continue;
        }
        // Written from its end a piece at a time, each piece's eight bytes stored whole: the
        // last piece's store runs up to seven bytes past the string, where the strings after
        // it go. Into the row where that stays inside it, else into the carry buffer, whose
        // rest the next rows take.
        const bool inRow = length + 7 <= width - i;
        uint8_t* const out = inRow ? row + i : carry_.data();
        const Entry* entry = &table[defining ? lastCode : code];
        uint8_t* end = out + (defining ? length - 1 : length);
        end -= TailSize(entry->length);
        std::memcpy(end, entry->tail, 8);
        while (end > out) {
            entry = &table[entry->head];
            end -= 8;
            std::memcpy(end, entry->tail, 8);
        }
        if (defining)
            out[length - 1] = first[lastCode];
        if (inRow) {
            i += length;
        } else {
            const int count = std::min(length, width - i);
            std::memcpy(row + i, carry_.data(), static_cast<std::size_t>(count));
            carryPos_ = count;
            carryEnd_ = length;
            i += count;
        }
        // The entry this code defines: the last string and this string's first pixel.
        if (lastCode != kNoCode && slot <= kLargestCode && prefix[slot] == kNoCode) {
            const Entry& previous = table[lastCode];
            const uint8_t pixel = first[code == slot ? lastCode : code];
            prefix[slot] = static_cast<uint16_t>(lastCode);
            suffix[slot] = pixel;
            Entry& added = table[slot];
            const int previousTail = TailSize(previous.length);
            if (previousTail < 8) {
                std::memcpy(added.tail, previous.tail, 8);
                added.tail[previousTail] = pixel;
                added.head = previous.head;
            } else {
                added.tail[0] = pixel;
                added.head = static_cast<uint16_t>(lastCode);
            }
            added.length = static_cast<uint16_t>(previous.length + 1);
            first[slot] = first[lastCode];
            // Well-formed data cannot make a string this long (a table holds fewer entries);
            // giflib refuses one, which the step-by-step path does.
            if (added.length > kLargestCode)
                slow = true;
        }
        lastCode = code;
    }
    save();
    return true;
}

bool GifLzwDecoder::SkipToEnd() {
    if (!started_ && !Start())
        return false;
    for (;;) {
        const uint8_t* data = nullptr;
        int size = 0;
        switch (blocks_.Next(data, size)) {
        case GifCodeBlocks::Read::Block:
            continue;
        case GifCodeBlocks::Read::End:
            return true;
        case GifCodeBlocks::Read::Failed:
            return false;
        }
    }
}

} // namespace image
