#include "image/probe/webp_probe.h"

#include <cstring>

namespace image::probe {

namespace {

// "RIFF", the size of what follows (4, little-endian), "WEBP".
constexpr uint64_t kRiffHeaderLength = 12;
// A chunk header: type (4), size of the data (4, little-endian); odd data is padded to even.
constexpr uint64_t kChunkHeaderLength = 8;
// The first bytes of the first chunk's data that the readers below look at.
constexpr size_t kFrameHeaderLength = 10;
constexpr size_t kHeadLength = kRiffHeaderLength + kChunkHeaderLength + kFrameHeaderLength;
constexpr uint32_t kVp8xLength = 10;
constexpr unsigned char kVp8xAnimation = 0x02;
constexpr unsigned char kVp8xAlpha = 0x10;
constexpr unsigned char kVp8lSignature = 0x2F;
constexpr size_t kVp8lHeaderLength = 5;
constexpr unsigned char kVp8StartCode[3] = {0x9D, 0x01, 0x2A};
constexpr uint32_t kFourteenBits = 0x3FFF;
// A still extended file carries its colour profile and alpha chunks before the frame; more
// than this many chunks before it is no WebP that browsers show.
constexpr int kMostChunksBeforeFrame = 64;

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The size from the first bytes (count of them, at most kFrameHeaderLength) of a VP8 or VP8L
// chunk whose data is chunkLength bytes; false when they are no frame header a decoder takes.
// Sets lossless and alpha for a VP8L frame (a VP8 frame is lossy, its alpha in a chunk of its
// own).
bool FrameSize(const unsigned char* type, const unsigned char* data, size_t count,
               uint32_t chunkLength, Size& size, bool& lossless, bool& alpha) {
    if (std::memcmp(type, "VP8 ", 4) == 0) {
        // Frame tag (3 bytes): bit 0 clear for a key frame, bits 1-3 the profile (0 to 3), bit
        // 4 set when the frame is shown, bits 5-23 the length of the first partition. Then the
        // start code and the sides: 14 bits each, the top two bits a scale the size ignores.
        if (count < kFrameHeaderLength || chunkLength < kFrameHeaderLength)
            return false;
        const uint32_t tag = LittleEndian24(data);
        const bool keyFrame = (tag & 1) == 0;
        const uint32_t profile = (tag >> 1) & 7;
        const bool shown = ((tag >> 4) & 1) != 0;
        const uint32_t partitionLength = tag >> 5;
        if (!keyFrame || profile > 3 || !shown || partitionLength >= chunkLength ||
            std::memcmp(data + 3, kVp8StartCode, sizeof kVp8StartCode) != 0)
            return false;
        size.width = LittleEndian16(data + 6) & kFourteenBits;
        size.height = LittleEndian16(data + 8) & kFourteenBits;
        lossless = false;
        alpha = false;
        return size.width != 0 && size.height != 0;
    }
    if (std::memcmp(type, "VP8L", 4) == 0) {
        // The signature, then 14 bits width - 1, 14 bits height - 1, 1 bit alpha used and 3
        // bits version (0).
        if (count < kVp8lHeaderLength || chunkLength < kVp8lHeaderLength ||
            data[0] != kVp8lSignature)
            return false;
        const uint32_t bits = LittleEndian32(data + 1);
        if ((bits >> 29) != 0)
            return false;
        size.width = (bits & kFourteenBits) + 1;
        size.height = ((bits >> 14) & kFourteenBits) + 1;
        lossless = true;
        alpha = ((bits >> 28) & 1) != 0;
        return true;
    }
    return false;
}

template <class Bytes> bool Read(Bytes& file, ProbeResult& result) {
    const uint64_t fileSize = file.Size();
    unsigned char head[kHeadLength];
    if (fileSize < kHeadLength || !file.ReadAt(0, head, sizeof head) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0 ||
        uint64_t{LittleEndian32(head + 4)} + 8 != fileSize)
        return false;
    const unsigned char* type = head + kRiffHeaderLength;
    const uint32_t length = LittleEndian32(type + 4);
    const unsigned char* data = type + kChunkHeaderLength;
    uint64_t position = kRiffHeaderLength + kChunkHeaderLength;
    if (length > fileSize - position)
        return false;

    Size size;
    bool animated = false;
    bool lossless = true;
    bool alpha = true;
    if (std::memcmp(type, "VP8X", 4) == 0) {
        // Flags (1), reserved (3), canvas width - 1 (3), canvas height - 1 (3).
        if (length != kVp8xLength)
            return false;
        animated = (data[0] & kVp8xAnimation) != 0;
        size.width = LittleEndian24(data + 4) + 1;
        size.height = LittleEndian24(data + 7) + 1;
        if (uint64_t{size.width} * size.height > 0xFFFFFFFFU)
            return false;
        if (!animated) {
            // A still picture is its one frame: find its header and compare.
            position += length;
            Size frame;
            bool found = false;
            for (int chunks = 0; !found && chunks < kMostChunksBeforeFrame; ++chunks) {
                unsigned char chunk[kChunkHeaderLength + kFrameHeaderLength];
                // The pad byte after odd data may be the last byte the position passed.
                if (position > fileSize || fileSize - position < kChunkHeaderLength ||
                    !file.ReadAt(position, chunk, kChunkHeaderLength))
                    return false;
                const uint32_t chunkLength = LittleEndian32(chunk + 4);
                position += kChunkHeaderLength;
                if (chunkLength > fileSize - position)
                    return false;
                if (std::memcmp(chunk, "VP8 ", 4) == 0 || std::memcmp(chunk, "VP8L", 4) == 0) {
                    const size_t count =
                        chunkLength < kFrameHeaderLength ? chunkLength : kFrameHeaderLength;
                    if (!file.ReadAt(position, chunk + kChunkHeaderLength, count) ||
                        !FrameSize(chunk, chunk + kChunkHeaderLength, count, chunkLength, frame,
                                   lossless, alpha))
                        return false;
                    found = true;
                }
                position += chunkLength + (chunkLength & 1);
            }
            if (!found || frame.width != size.width || frame.height != size.height)
                return false;
        }
        // The extended header's flag says whether any alpha is there (an ALPH chunk for a
        // lossy frame).
        alpha = (data[0] & kVp8xAlpha) != 0;
    } else if (!FrameSize(type, data, kFrameHeaderLength, length, size, lossless, alpha)) {
        return false;
    }

    result.kind = ImageKind::Webp;
    result.width = static_cast<int32_t>(size.width);
    result.height = static_cast<int32_t>(size.height);
    result.animated = animated;
    result.layout.webpAlpha = alpha || animated;
    result.layout.webpLossless = lossless || animated; // an animation's frames may be either
    return true;
}

} // namespace

bool ReadWebp(ByteFile& file, ProbeResult& result) {
    return Read(file, result);
}

bool ReadWebp(ByteBuffer& bytes, ProbeResult& result) {
    return Read(bytes, result);
}

} // namespace image::probe
