#include "image/probe/heif_streams.h"

#include "image/probe/heif_boxes.h"
#include "image/probe/heif_probe.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace image {

namespace {

// A picture or a tile is coded in whole coding units (HEVC's up to 64 pixels, AV1's superblocks
// up to 128), so its frame may be that much larger than the part that shows.
constexpr uint32_t kCodingMargin = 128;
// How much of a NAL unit is read for an SPS: its frame size comes within the first hundred bytes
// whatever its sub-layers.
constexpr std::size_t kSpsBytes = 512;

// Big-endian fields from a run of bytes; a read past its end sets `failed` and gives 0.
class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint64_t Take(std::size_t count) {
        if (count > size_ - at_) {
            failed = true;
            at_ = size_;
            return 0;
        }
        uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | data_[at_++];
        return value;
    }
    void Skip(std::size_t count) {
        if (count > size_ - at_) {
            failed = true;
            count = size_ - at_;
        }
        at_ += count;
    }
    const uint8_t* Here() const { return data_ + at_; }
    std::size_t Left() const { return size_ - at_; }
    bool failed = false;

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Bits from a run of bytes, most significant first; a read past its end sets `failed`.
class Bits {
public:
    Bits(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint32_t Take(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= size_ * 8) {
                failed = true;
                return 0;
            }
            value = value << 1 | ((data_[at_ / 8] >> (7 - at_ % 8)) & 1u);
            ++at_;
        }
        return value;
    }
    void Skip(std::size_t count) {
        for (std::size_t i = 0; i < count && !failed; ++i)
            Take(1);
    }
    // Exp-Golomb (HEVC's ue(v)).
    uint32_t Golomb() {
        int zeros = 0;
        while (!failed && Take(1) == 0)
            if (++zeros > 31) {
                failed = true;
                return 0;
            }
        return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Take(zeros));
    }
    // AV1's uvlc().
    uint32_t Uvlc() {
        int zeros = 0;
        while (!failed && Take(1) == 0)
            ++zeros;
        if (zeros >= 32)
            return UINT32_MAX;
        return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Take(zeros));
    }
    bool failed = false;

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

using probe::Box;
using probe::HeifItem;
using probe::HeifMeta;
using probe::Tag;

// The item's data, its extents one after the other (the box reader has checked that they lie
// inside the file or idat, and add up to no more than it).
void ItemData(const HeifItem& item, const HeifMeta& meta, const uint8_t* file,
              std::vector<uint8_t>& joined, const uint8_t*& data, std::size_t& size) {
    const uint8_t* base = item.inIdat ? meta.idat.data : file;
    if (item.extents.size() == 1) {
        data = base + item.extents[0].offset;
        size = static_cast<std::size_t>(item.extents[0].length);
        return;
    }
    joined.clear();
    for (const probe::ItemExtent& extent : item.extents)
        joined.insert(joined.end(), base + extent.offset, base + extent.offset + extent.length);
    data = joined.data();
    size = joined.size();
}

void Declare(HeifStreams& streams, uint32_t width, uint32_t height) {
    streams.codedWidth = std::max(streams.codedWidth, width);
    streams.codedHeight = std::max(streams.codedHeight, height);
}

// An HEVC SPS NAL unit (with its two header bytes): the frame size it declares.
bool ReadSps(const uint8_t* nal, std::size_t size, HeifStreams& streams) {
    // The RBSP: emulation prevention bytes (00 00 03) dropped.
    std::vector<uint8_t> rbsp;
    int zeros = 0;
    for (std::size_t i = 2; i < size && rbsp.size() < kSpsBytes; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(nal[i]);
    }
    Bits bits(rbsp.data(), rbsp.size());
    bits.Skip(4); // video parameter set id
    const uint32_t subLayers = bits.Take(3);
    bits.Skip(1);
    bits.Skip(2 + 1 + 5 + 32 + 4 + 43 + 1 + 8); // the general profile, tier and level
    std::vector<std::pair<bool, bool>> present;
    for (uint32_t i = 0; i < subLayers; ++i) {
        const bool profile = bits.Take(1) != 0;
        const bool level = bits.Take(1) != 0;
        present.emplace_back(profile, level);
    }
    if (subLayers > 0)
        bits.Skip(2 * (8 - subLayers));
    for (const auto& [profile, level] : present)
        bits.Skip((profile ? 88 : 0) + (level ? 8 : 0));
    bits.Golomb();          // SPS id
    if (bits.Golomb() == 3) // chroma format 4:4:4
        bits.Skip(1);
    const uint32_t width = bits.Golomb();
    const uint32_t height = bits.Golomb();
    if (bits.failed)
        return false;
    Declare(streams, width, height);
    return true;
}

// An AV1 sequence header OBU's payload: the largest frame it allows.
bool ReadSequenceHeader(const uint8_t* payload, std::size_t size, HeifStreams& streams) {
    Bits bits(payload, size);
    bits.Skip(3); // profile
    bits.Skip(1); // still picture
    if (bits.Take(1) != 0) {
        bits.Skip(5); // the one level of a reduced header
    } else {
        bool decoderModel = false;
        uint32_t delayBits = 0;
        if (bits.Take(1) != 0) { // timing info
            bits.Skip(64);
            if (bits.Take(1) != 0)
                bits.Uvlc();
            decoderModel = bits.Take(1) != 0;
            if (decoderModel) {
                delayBits = bits.Take(5) + 1;
                bits.Skip(32 + 5 + 5);
            }
        }
        const bool displayDelay = bits.Take(1) != 0;
        const uint32_t points = bits.Take(5) + 1;
        for (uint32_t i = 0; i < points && !bits.failed; ++i) {
            bits.Skip(12);
            if (bits.Take(5) > 7)
                bits.Skip(1);
            if (decoderModel && bits.Take(1) != 0)
                bits.Skip(2 * delayBits + 1);
            if (displayDelay && bits.Take(1) != 0)
                bits.Skip(4);
        }
    }
    const int widthBits = static_cast<int>(bits.Take(4)) + 1;
    const int heightBits = static_cast<int>(bits.Take(4)) + 1;
    const uint64_t width = uint64_t{bits.Take(widthBits)} + 1;
    const uint64_t height = uint64_t{bits.Take(heightBits)} + 1;
    if (bits.failed)
        return false;
    Declare(streams, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return true;
}

// Length-prefixed HEVC NAL units: every SPS among them.
bool ReadNalUnits(const uint8_t* data, std::size_t size, std::size_t lengthSize,
                  HeifStreams& streams) {
    Bytes bytes(data, size);
    while (bytes.Left() >= lengthSize) {
        const uint64_t length = bytes.Take(lengthSize);
        if (length == 0 || length > bytes.Left())
            return true; // the codec meets the damage; nothing further is declared
        const uint8_t* nal = bytes.Here();
        if (((nal[0] >> 1) & 0x3F) == 33 &&
            !ReadSps(nal, static_cast<std::size_t>(length), streams))
            return false;
        bytes.Skip(static_cast<std::size_t>(length));
    }
    return true;
}

// AV1 OBUs: every sequence header among them.
bool ReadObus(const uint8_t* data, std::size_t size, HeifStreams& streams) {
    Bytes bytes(data, size);
    while (bytes.Left() > 0) {
        const auto header = static_cast<uint32_t>(bytes.Take(1));
        const uint32_t type = (header >> 3) & 15;
        if ((header & 4) != 0)
            bytes.Skip(1); // extension
        uint64_t length = bytes.Left();
        if ((header & 2) != 0) { // a size field (LEB128)
            length = 0;
            for (int i = 0; i < 8; ++i) {
                const uint64_t byte = bytes.Take(1);
                length |= (byte & 0x7F) << (7 * i);
                if ((byte & 0x80) == 0)
                    break;
            }
        }
        if (bytes.failed || length > bytes.Left())
            return true; // the codec meets the damage
        if (type == 1 &&
            !ReadSequenceHeader(bytes.Here(), static_cast<std::size_t>(length), streams))
            return false;
        bytes.Skip(static_cast<std::size_t>(length));
    }
    return true;
}

} // namespace

HeifStreams ReadHeifStreams(const uint8_t* data, std::size_t size,
                            const std::function<bool()>* abort) {
    HeifStreams streams;
    // Only a file the probe takes for a picture: the guard and the probe see the same files.
    probe::ByteBuffer whole(data, size);
    ProbeResult probed;
    if (!probe::ReadHeif(whole, probed))
        return streams;
    probe::Span metaBox;
    HeifMeta meta;
    const uint64_t fileSize = size;
    if (!probe::FindHeifMeta(data, size, metaBox) ||
        !probe::ReadHeifMeta(metaBox, meta, &fileSize, abort))
        return streams;
    const HeifItem* primary = meta.Item(meta.primary);
    if (primary == nullptr)
        return streams;
    if (const Box* ispe = meta.Property(*primary, Tag("ispe"))) {
        Bytes bytes(ispe->payload.data, ispe->payload.size);
        bytes.Skip(4);
        streams.primaryWidth = static_cast<uint32_t>(bytes.Take(4));
        streams.primaryHeight = static_cast<uint32_t>(bytes.Take(4));
        if (bytes.failed)
            return streams;
    }
    // A grid is drawn from its tiles: each must be a coded picture (an overlay or another
    // derived item in its place is refused).
    if (primary->type == Tag("grid")) {
        for (const uint32_t tile : meta.tiles) {
            const HeifItem* item = meta.Item(tile);
            if (item == nullptr || (item->type != Tag("hvc1") && item->type != Tag("av01")))
                return streams;
        }
    }

    // Every coded item's data is read once; together they may not come to more than the file
    // (and its idat) holds, whatever extents of length 0 or overlapping items claim.
    uint64_t bytesRead = 0;
    std::vector<uint8_t> joined;
    for (const HeifItem& item : meta.items) {
        if (abort != nullptr && *abort && (*abort)())
            return streams;
        const bool hevc = item.type == Tag("hvc1");
        const bool av1 = item.type == Tag("av01");
        if (!hevc && !av1)
            continue;
        streams.av1 = streams.av1 || av1;
        if (!item.located)
            return streams;
        const uint8_t* itemData = nullptr;
        std::size_t itemSize = 0;
        for (const probe::ItemExtent& extent : item.extents)
            bytesRead += extent.length;
        if (bytesRead > fileSize + meta.idat.size)
            return streams;
        ItemData(item, meta, data, joined, itemData, itemSize);
        if (hevc) {
            std::size_t lengthSize = 4;
            if (const Box* config = meta.Property(item, Tag("hvcC"))) {
                Bytes bytes(config->payload.data, config->payload.size);
                bytes.Skip(21);
                lengthSize = static_cast<std::size_t>(bytes.Take(1) & 3) + 1;
                const uint64_t arrays = bytes.Take(1);
                for (uint64_t a = 0; a < arrays && !bytes.failed; ++a) {
                    const uint64_t type = bytes.Take(1) & 0x3F;
                    const uint64_t count = bytes.Take(2);
                    for (uint64_t n = 0; n < count && !bytes.failed; ++n) {
                        const auto length = static_cast<std::size_t>(bytes.Take(2));
                        if (length > bytes.Left() || length == 0) {
                            bytes.failed = true;
                            break;
                        }
                        if (type == 33 && !ReadSps(bytes.Here(), length, streams))
                            return streams;
                        bytes.Skip(length);
                    }
                }
                if (bytes.failed)
                    return streams;
            }
            if (!ReadNalUnits(itemData, itemSize, lengthSize, streams))
                return streams;
        } else {
            if (const Box* config = meta.Property(item, Tag("av1C")))
                if (config->payload.size < 4 ||
                    !ReadObus(config->payload.data + 4, config->payload.size - 4, streams))
                    return streams;
            if (!ReadObus(itemData, itemSize, streams))
                return streams;
        }
    }
    streams.readable = true;
    return streams;
}

bool CodedWithinPicture(const HeifStreams& streams) {
    return streams.readable && streams.primaryWidth > 0 && streams.primaryHeight > 0 &&
           uint64_t{streams.codedWidth} <= uint64_t{streams.primaryWidth} + kCodingMargin &&
           uint64_t{streams.codedHeight} <= uint64_t{streams.primaryHeight} + kCodingMargin;
}

} // namespace image
