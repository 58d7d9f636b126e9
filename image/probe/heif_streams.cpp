#include "image/probe/heif_streams.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace lister {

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

struct Box {
    char type[4];
    const uint8_t* body;
    std::size_t size;

    bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The boxes directly inside a run of bytes; false when one of them does not fit.
bool Children(const uint8_t* data, std::size_t size, std::vector<Box>& boxes) {
    Bytes bytes(data, size);
    while (bytes.Left() > 0) {
        const uint8_t* start = bytes.Here();
        uint64_t length = bytes.Take(4);
        Box box{};
        std::memcpy(box.type, bytes.Here(), std::min<std::size_t>(4, bytes.Left()));
        bytes.Skip(4);
        std::size_t header = 8;
        if (length == 1) {
            length = bytes.Take(8);
            header = 16;
        } else if (length == 0) {
            length = static_cast<uint64_t>(data + size - start);
        }
        if (bytes.failed || length < header || length > static_cast<uint64_t>(data + size - start))
            return false;
        box.body = start + header;
        box.size = static_cast<std::size_t>(length) - header;
        boxes.push_back(box);
        bytes.Skip(box.size);
    }
    return true;
}

struct Extent {
    uint64_t offset = 0;
    uint64_t length = 0; // 0: to the end of the file (or idat)
};

struct Item {
    char type[4] = {};
    int method = 0; // 0 file offsets, 1 offsets into idat
    std::vector<Extent> extents;
    std::vector<uint32_t> properties; // 1-based indices into ipco
};

struct Meta {
    uint32_t primary = 0;
    std::map<uint32_t, Item> items;
    std::vector<Box> properties;
    Box idat{};
};

bool ReadIloc(const Box& box, Meta& meta) {
    Bytes bytes(box.body, box.size);
    const auto version = static_cast<int>(bytes.Take(1));
    bytes.Skip(3);
    const auto sizes = static_cast<uint32_t>(bytes.Take(2));
    const std::size_t offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15,
                      baseSize = (sizes >> 4) & 15;
    const std::size_t indexSize = version == 1 || version == 2 ? (sizes & 15) : 0;
    if (version > 2)
        return false;
    const uint64_t count = bytes.Take(version < 2 ? 2 : 4);
    for (uint64_t i = 0; i < count && !bytes.failed; ++i) {
        const auto id = static_cast<uint32_t>(bytes.Take(version < 2 ? 2 : 4));
        Item& item = meta.items[id];
        item.method = version == 1 || version == 2 ? static_cast<int>(bytes.Take(2) & 15) : 0;
        bytes.Skip(2); // data reference index
        const uint64_t base = bytes.Take(baseSize);
        const uint64_t extents = bytes.Take(2);
        item.extents.clear();
        for (uint64_t e = 0; e < extents && !bytes.failed; ++e) {
            bytes.Skip(indexSize);
            Extent extent;
            extent.offset = base + bytes.Take(offsetSize);
            extent.length = bytes.Take(lengthSize);
            item.extents.push_back(extent);
        }
    }
    return !bytes.failed;
}

bool ReadIinf(const Box& box, Meta& meta) {
    Bytes bytes(box.body, box.size);
    const auto version = bytes.Take(1);
    bytes.Skip(3);
    bytes.Skip(version == 0 ? 2 : 4); // the entry count: the boxes that follow are the entries
    std::vector<Box> entries;
    if (bytes.failed || !Children(bytes.Here(), bytes.Left(), entries))
        return false;
    for (const Box& entry : entries) {
        if (!entry.Is("infe"))
            continue;
        Bytes infe(entry.body, entry.size);
        const auto infeVersion = infe.Take(1);
        infe.Skip(3);
        if (infeVersion < 2)
            continue; // no item type
        const auto id = static_cast<uint32_t>(infe.Take(infeVersion == 2 ? 2 : 4));
        infe.Skip(2); // protection index
        if (infe.Left() < 4 || infe.failed)
            return false;
        std::memcpy(meta.items[id].type, infe.Here(), 4);
    }
    return true;
}

bool ReadIpma(const Box& box, Meta& meta) {
    Bytes bytes(box.body, box.size);
    const auto version = bytes.Take(1);
    const auto flags = bytes.Take(3);
    const uint64_t count = bytes.Take(4);
    for (uint64_t i = 0; i < count && !bytes.failed; ++i) {
        const auto id = static_cast<uint32_t>(bytes.Take(version < 1 ? 2 : 4));
        const uint64_t associations = bytes.Take(1);
        for (uint64_t a = 0; a < associations && !bytes.failed; ++a) {
            const uint64_t entry = bytes.Take((flags & 1) != 0 ? 2 : 1);
            const uint64_t index = entry & ((flags & 1) != 0 ? 0x7FFF : 0x7F);
            if (index != 0)
                meta.items[id].properties.push_back(static_cast<uint32_t>(index));
        }
    }
    return !bytes.failed;
}

bool ReadMeta(const uint8_t* data, std::size_t size, Meta& meta) {
    std::vector<Box> top;
    Children(data, size, top); // a damaged box after meta does not matter
    const auto found =
        std::find_if(top.begin(), top.end(), [](const Box& b) { return b.Is("meta"); });
    if (found == top.end() || found->size < 4)
        return false;
    std::vector<Box> boxes;
    if (!Children(found->body + 4, found->size - 4, boxes))
        return false;
    bool located = false;
    for (const Box& box : boxes) {
        if (box.Is("pitm")) {
            Bytes bytes(box.body, box.size);
            const auto version = bytes.Take(1);
            bytes.Skip(3);
            meta.primary = static_cast<uint32_t>(bytes.Take(version == 0 ? 2 : 4));
            if (bytes.failed)
                return false;
        } else if (box.Is("iinf")) {
            if (!ReadIinf(box, meta))
                return false;
        } else if (box.Is("iloc")) {
            if (!ReadIloc(box, meta))
                return false;
            located = true;
        } else if (box.Is("idat")) {
            meta.idat = box;
        } else if (box.Is("iprp")) {
            std::vector<Box> parts;
            if (!Children(box.body, box.size, parts))
                return false;
            for (const Box& part : parts) {
                if (part.Is("ipco") && !Children(part.body, part.size, meta.properties))
                    return false;
                if (part.Is("ipma") && !ReadIpma(part, meta))
                    return false;
            }
        }
    }
    return located;
}

// The item's data, its extents one after the other; false when one lies outside the file.
bool ItemData(const Item& item, const Meta& meta, const uint8_t* file, std::size_t fileSize,
              std::vector<uint8_t>& joined, const uint8_t*& data, std::size_t& size) {
    const uint8_t* base = file;
    std::size_t baseSize = fileSize;
    if (item.method == 1) {
        base = meta.idat.body;
        baseSize = meta.idat.size;
    } else if (item.method != 0) {
        return false;
    }
    if (base == nullptr)
        return false;
    joined.clear();
    data = nullptr;
    size = 0;
    for (const Extent& extent : item.extents) {
        if (extent.offset > baseSize)
            return false;
        const uint64_t rest = baseSize - extent.offset;
        const uint64_t length = extent.length == 0 ? rest : extent.length;
        if (length > rest)
            return false;
        if (item.extents.size() == 1) {
            data = base + extent.offset;
            size = static_cast<std::size_t>(length);
            return true;
        }
        joined.insert(joined.end(), base + extent.offset, base + extent.offset + length);
    }
    data = joined.data();
    size = joined.size();
    return true;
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

HeifStreams ReadHeifStreams(const uint8_t* data, std::size_t size) {
    HeifStreams streams;
    Meta meta;
    if (!ReadMeta(data, size, meta))
        return streams;
    const auto property = [&](const Item& item, const char* type) -> const Box* {
        for (uint32_t index : item.properties)
            if (index <= meta.properties.size() && meta.properties[index - 1].Is(type))
                return &meta.properties[index - 1];
        return nullptr;
    };
    const auto primary = meta.items.find(meta.primary);
    if (primary != meta.items.end())
        if (const Box* ispe = property(primary->second, "ispe")) {
            Bytes bytes(ispe->body, ispe->size);
            bytes.Skip(4);
            streams.primaryWidth = static_cast<uint32_t>(bytes.Take(4));
            streams.primaryHeight = static_cast<uint32_t>(bytes.Take(4));
            if (bytes.failed)
                return streams;
        }

    std::vector<uint8_t> joined;
    for (const auto& [id, item] : meta.items) {
        const bool hevc = std::memcmp(item.type, "hvc1", 4) == 0;
        const bool av1 = std::memcmp(item.type, "av01", 4) == 0;
        if (!hevc && !av1)
            continue;
        streams.av1 = streams.av1 || av1;
        const uint8_t* itemData = nullptr;
        std::size_t itemSize = 0;
        if (!ItemData(item, meta, data, size, joined, itemData, itemSize))
            return streams;
        if (hevc) {
            std::size_t lengthSize = 4;
            if (const Box* config = property(item, "hvcC")) {
                Bytes bytes(config->body, config->size);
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
            if (const Box* config = property(item, "av1C"))
                if (config->size < 4 || !ReadObus(config->body + 4, config->size - 4, streams))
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

} // namespace lister
