#include "image/codec/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kLargestCode = 4095;
// The running code stops here: the entry a code defines is then the last one, 4095.
constexpr int kRunningCodeLimit = kLargestCode + 2;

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
    if (blocks_.First(minCodeSize_, data, size) != GifCodeBlocks::Read::Block ||
        minCodeSize_ < 0 || minCodeSize_ > 8)
        return false;
    in_ = data;
    inEnd_ = data + size;
    clearCode_ = 1 << minCodeSize_;
    for (int c = 0; c < clearCode_; ++c) {
        length_[c] = 1;
        first_[c] = static_cast<uint8_t>(c);
        suffix_[c] = static_cast<uint8_t>(c);
    }
    Clear();
    return true;
}

void GifLzwDecoder::Clear() {
    prefix_.fill(kNoCode);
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
        if (kLittleEndian && inEnd_ - in_ >= 8) {
            // Eight bytes at once; the whole bytes that fit are counted. The bits of the next
            // byte that also came in lie where that byte goes, and are put there again as is.
            uint64_t word = 0;
            std::memcpy(&word, in_, 8);
            bits_ |= word << bitCount_;
            in_ += (63 - bitCount_) >> 3;
            bitCount_ |= 56;
        } else {
            while (in_ < inEnd_ && bitCount_ <= 56) {
                bits_ |= uint64_t{*in_++} << bitCount_;
                bitCount_ += 8;
            }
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

bool GifLzwDecoder::ReadCode(int& code) {
    if (bitCount_ < runningBits_ && !Refill())
        return false;
    code = static_cast<int>(bits_ & ((uint64_t{1} << runningBits_) - 1));
    bits_ >>= runningBits_;
    bitCount_ -= runningBits_;
    // Codes widen once the running code passes what the width holds; at 12 bits, and once the
    // running code reaches its limit, they stay as they are.
    if (runningCode_ < kRunningCodeLimit && ++runningCode_ > maxCode1_ &&
        runningBits_ < kMaxCodeBits) {
        maxCode1_ <<= 1;
        ++runningBits_;
    }
    return true;
}

void GifLzwDecoder::WriteString(int code, int length, uint8_t* out) const {
    for (int k = length - 1; k > 0; --k) {
        out[k] = suffix_[static_cast<std::size_t>(code)];
        code = prefix_[static_cast<std::size_t>(code)];
    }
    out[0] = static_cast<uint8_t>(code);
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
        while (stackSize_ < kLargestCode && crntPrefix > clearCode_ &&
               crntPrefix <= kLargestCode) {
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
    while (i < width) {
        int code = 0;
        if (!ReadCode(code)) {
            failed_ = true;
            return false;
        }
        if (code == clearCode_) {
            Clear();
            continue;
        }
        if (code == clearCode_ + 1) { // the end of the data, before the pixels asked for
            failed_ = true;
            return false;
        }
        const int slot = runningCode_ - 2;
        if (!slow_) {
            int length = 0;
            int lastPixel = -1; // the code being defined: the last string and its first pixel
            if (code < clearCode_)
                length = 1;
            else if (prefix_[static_cast<std::size_t>(code)] != kNoCode)
                length = length_[static_cast<std::size_t>(code)];
            else if (code == slot && lastCode_ != kNoCode) {
                length = length_[static_cast<std::size_t>(lastCode_)] + 1;
                lastPixel = first_[static_cast<std::size_t>(lastCode_)];
            }
            if (length != 0) {
                if (length == 1) {
                    row[i++] = static_cast<uint8_t>(code);
                } else {
                    // Written from its end, into the row where it fits, else into the carry
                    // buffer, whose rest the next rows take.
                    uint8_t* out = length <= width - i ? row + i : carry_.data();
                    if (lastPixel < 0) {
                        WriteString(code, length, out);
                    } else {
                        WriteString(lastCode_, length - 1, out);
                        out[length - 1] = static_cast<uint8_t>(lastPixel);
                    }
                    if (out == row + i) {
                        i += length;
                    } else {
                        const int count = width - i;
                        std::memcpy(row + i, carry_.data(), static_cast<std::size_t>(count));
                        carryPos_ = count;
                        carryEnd_ = length;
                        i = width;
                    }
                }
                if (lastCode_ != kNoCode && slot <= kLargestCode &&
                    prefix_[static_cast<std::size_t>(slot)] == kNoCode) {
                    const auto s = static_cast<std::size_t>(slot);
                    const auto last = static_cast<std::size_t>(lastCode_);
                    prefix_[s] = static_cast<uint16_t>(lastCode_);
                    suffix_[s] = lastPixel >= 0 ? static_cast<uint8_t>(lastPixel)
                                                : first_[static_cast<std::size_t>(code)];
                    length_[s] = static_cast<uint16_t>(length_[last] + 1);
                    first_[s] = first_[last];
                    // Well-formed data cannot make a string this long (a table holds fewer
                    // entries); giflib refuses one, which the step-by-step path does.
                    if (length_[s] >= kLargestCode + 1)
                        slow_ = true;
                }
                lastCode_ = code;
                continue;
            }
            // A code past the next free one, or an undefined first code: from here to the next
            // clear code, giflib's way.
            slow_ = true;
        }
        if (!SlowCode(code)) {
            failed_ = true;
            return false;
        }
        lastCode_ = code;
        // The stack holds the string from its end: the top goes first.
        while (stackSize_ > 0 && i < width)
            row[i++] = stack_[static_cast<std::size_t>(--stackSize_)];
        carryPos_ = 0;
        carryEnd_ = 0;
        while (stackSize_ > 0)
            carry_[static_cast<std::size_t>(carryEnd_++)] =
                stack_[static_cast<std::size_t>(--stackSize_)];
    }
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
