#include "image/probe/png_probe.h"

#include <cstring>

namespace image::probe {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A chunk: length (4), type (4), data (length bytes), CRC of type and data (4).
constexpr uint64_t kChunkOverhead = 12;
constexpr uint32_t kIhdrLength = 13;
// The signature and the whole IHDR chunk.
constexpr size_t kHeadLength = sizeof kSignature + kChunkOverhead + kIhdrLength;
// The IEND chunk every PNG ends with: no data, and always the same CRC.
constexpr unsigned char kIend[kChunkOverhead] = {0,   0,   0,    0,    'I',  'E',
                                                 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// Chunk lengths and the sides of the picture are at most 2^31 - 1.
constexpr uint32_t kLargestNumber = 0x7FFFFFFF;
// Real files have a few dozen chunks before their picture data at most (texts, colour
// profile, Exif); a file with more is taken as no PNG rather than walked on.
constexpr int kMostChunksBeforeData = 256;
// acTL: number of frames (4), number of plays (4).
constexpr uint32_t kActlLength = 8;

// The CRC-32 of the PNG format (the same as zlib's), bit by bit: it is run over IHDR only.
uint32_t Crc32(const unsigned char* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

// The bit depths each colour type allows: grey, RGB, palette, grey with alpha, RGBA.
bool ValidDepth(unsigned colourType, unsigned depth) {
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default:
        return false;
    }
}

// Chunk types are four ASCII letters.
bool ValidType(const unsigned char* type) {
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = type[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

template <class Bytes> bool Read(Bytes& file, ProbeResult& result) {
    const uint64_t size = file.Size();
    // The head, at least one IDAT chunk and IEND.
    if (size < kHeadLength + 2 * kChunkOverhead)
        return false;
    unsigned char head[kHeadLength];
    if (!file.ReadAt(0, head, sizeof head) || std::memcmp(head, kSignature, sizeof kSignature) != 0)
        return false;
    const unsigned char* ihdr = head + sizeof kSignature;
    const unsigned char* data = ihdr + 8;
    if (BigEndian32(ihdr) != kIhdrLength || std::memcmp(ihdr + 4, "IHDR", 4) != 0 ||
        BigEndian32(data + kIhdrLength) != Crc32(ihdr + 4, 4 + kIhdrLength))
        return false;
    const uint32_t width = BigEndian32(data);
    const uint32_t height = BigEndian32(data + 4);
    const unsigned depth = data[8];
    const unsigned colourType = data[9];
    const unsigned compression = data[10];
    const unsigned filter = data[11];
    const unsigned interlace = data[12];
    if (width == 0 || width > kLargestNumber || height == 0 || height > kLargestNumber ||
        !ValidDepth(colourType, depth) || compression != 0 || filter != 0 || interlace > 1)
        return false;

    unsigned char end[kChunkOverhead];
    if (!file.ReadAt(size - kChunkOverhead, end, sizeof end) ||
        std::memcmp(end, kIend, sizeof kIend) != 0)
        return false;

    // The chunks between IHDR and the first IDAT, each lying wholly before the closing IEND.
    const uint64_t chunksEnd = size - kChunkOverhead;
    uint64_t position = kHeadLength;
    bool animated = false;
    for (int count = 0; count < kMostChunksBeforeData; ++count) {
        unsigned char chunk[8];
        if (chunksEnd - position < kChunkOverhead || !file.ReadAt(position, chunk, sizeof chunk))
            return false;
        const uint32_t length = BigEndian32(chunk);
        if (length > kLargestNumber || !ValidType(chunk + 4) ||
            length > chunksEnd - position - kChunkOverhead)
            return false;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            result.kind = ImageKind::Png;
            result.width = static_cast<int32_t>(width);
            result.height = static_cast<int32_t>(height);
            result.animated = animated;
            result.layout.pngInterlaced = interlace == 1;
            return true;
        }
        if (std::memcmp(chunk + 4, "IEND", 4) == 0)
            return false;
        // An acTL chunk counts when it is whole and names at least one frame; browsers show a
        // broken one as a still picture.
        if (std::memcmp(chunk + 4, "acTL", 4) == 0 && length == kActlLength) {
            unsigned char frames[4];
            if (!file.ReadAt(position + 8, frames, sizeof frames))
                return false;
            animated = animated || BigEndian32(frames) > 0;
        }
        position += kChunkOverhead + length;
    }
    return false;
}

} // namespace

bool ReadPng(ByteFile& file, ProbeResult& result) {
    return Read(file, result);
}

bool ReadPng(ByteBuffer& bytes, ProbeResult& result) {
    return Read(bytes, result);
}

} // namespace image::probe
