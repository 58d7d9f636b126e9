#include "image/probe/heif_probe.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace shared::probe {

namespace {

// Box types and brands: four ASCII bytes, read as one big-endian number.
using FourCc = uint32_t;
constexpr FourCc Tag(const char (&text)[5]) {
    return (FourCc{static_cast<unsigned char>(text[0])} << 24) |
           (FourCc{static_cast<unsigned char>(text[1])} << 16) |
           (FourCc{static_cast<unsigned char>(text[2])} << 8) |
           FourCc{static_cast<unsigned char>(text[3])};
}

// The meta box is read whole into memory; real ones are a few kilobytes (a grid of a hundred
// tiles with their properties stays far below this).
constexpr uint64_t kMostMetaBytes = uint64_t{1} << 20;
// ftyp, meta, mdat, and perhaps free, moov (an image sequence) or uuid boxes.
constexpr int kMostTopLevelBoxes = 64;
// The major brand, the minor version and up to 254 compatible brands.
constexpr uint64_t kMostFtypBytes = 1024;
// Bounds on the boxes inside one box of the meta box and on the tiles of a grid; real files
// stay far below them, and no walk over a hostile meta box goes on for long.
constexpr size_t kMostChildBoxes = 4096;
constexpr size_t kMostTiles = 4096;
// A box header: size (4), type (4), the 64-bit size (8) when size is 1, a 16-byte user type
// when the type is 'uuid'.
constexpr uint64_t kBoxHeaderLength = 8;
constexpr uint64_t kLargeSizeLength = 8;
constexpr uint64_t kUserTypeLength = 16;
// A full box starts with version (1) and flags (3).
constexpr size_t kFullBoxLength = 4;
constexpr uint32_t kLargestSide = 0x7FFFFFFF;

enum class Family { None, Heic, Avif };

Family BrandFamily(FourCc brand) {
    switch (brand) {
    case Tag("heic"):
    case Tag("heix"):
    case Tag("heim"):
    case Tag("heis"):
    case Tag("hevc"):
    case Tag("hevx"):
        return Family::Heic;
    case Tag("avif"):
    case Tag("avis"):
        return Family::Avif;
    default:
        return Family::None;
    }
}

// The brands that say the file holds HEIF items: the general image and sequence brands, and
// those of HEVC and AV1 pictures.
bool HeifBrand(FourCc brand) {
    return brand == Tag("mif1") || brand == Tag("msf1") || BrandFamily(brand) != Family::None;
}

struct Span {
    const unsigned char* data = nullptr;
    size_t size = 0;

    bool Holds(size_t offset, size_t count) const {
        return offset <= size && count <= size - offset;
    }
    Span From(size_t offset) const { return {data + offset, size - offset}; }
};

struct Box {
    FourCc type = 0;
    Span payload;
};

// The boxes that fill a span one after the other. Each must lie wholly inside it: a size below
// its own header or past the span's end stops the walk as damaged, so every step moves on by at
// least a header and no walk can come back to where it was. Size 0 runs to the span's end.
// Walks nest only where the code below opens a named box (meta, then iinf, iprp or iref, then
// ipco in iprp): never deeper than that, whatever the file holds.
class BoxWalk {
public:
    explicit BoxWalk(Span parent) : parent_(parent) {}

    // The next box; false at the end of the span or on damage (then Damaged() is true).
    bool Next(Box& box) {
        if (position_ == parent_.size || damaged_)
            return false;
        if (++count_ > kMostChildBoxes || !parent_.Holds(position_, kBoxHeaderLength))
            return Damage();
        const unsigned char* header = parent_.data + position_;
        const size_t rest = parent_.size - position_;
        uint64_t size = BigEndian32(header);
        size_t headerLength = kBoxHeaderLength;
        if (size == 1) {
            if (rest < kBoxHeaderLength + kLargeSizeLength)
                return Damage();
            size = BigEndian64(header + kBoxHeaderLength);
            headerLength += kLargeSizeLength;
        } else if (size == 0) {
            size = rest;
        }
        box.type = BigEndian32(header + 4);
        if (box.type == Tag("uuid"))
            headerLength += kUserTypeLength;
        if (size < headerLength || size > rest)
            return Damage();
        box.payload = {header + headerLength, static_cast<size_t>(size) - headerLength};
        position_ += static_cast<size_t>(size);
        return true;
    }
    bool Damaged() const { return damaged_; }

private:
    bool Damage() {
        damaged_ = true;
        return false;
    }

    Span parent_;
    size_t position_ = 0;
    size_t count_ = 0;
    bool damaged_ = false;
};

// An item ID: 16 bits in version 0 of pitm, iref and ipma, 32 bits in later versions.
uint32_t ReadId(const unsigned char* p, size_t length) {
    return length == 2 ? BigEndian16(p) : BigEndian32(p);
}

// What the meta box says of the primary item.
struct Primary {
    uint32_t id = 0;
    FourCc type = 0;
    bool typeKnown = false;
    // The grid tiles' types, as far as iinf names them.
    bool hevcTile = false;
    bool av1Tile = false;
    bool otherTile = false;
    // The indices (from 1) of its properties in ipco, in the order of association.
    std::vector<uint32_t> properties;
};

bool ReadPitm(Span box, uint32_t& id) {
    if (!box.Holds(0, kFullBoxLength))
        return false;
    const size_t idLength = box.data[0] == 0 ? 2 : 4;
    if (!box.Holds(kFullBoxLength, idLength))
        return false;
    id = ReadId(box.data + kFullBoxLength, idLength);
    return true;
}

// The items the primary item is derived from through 'dimg' references: a grid's tiles.
bool ReadTiles(Span box, uint32_t primary, std::vector<uint32_t>& tiles) {
    if (!box.Holds(0, kFullBoxLength))
        return false;
    const size_t idLength = box.data[0] == 0 ? 2 : 4;
    BoxWalk references(box.From(kFullBoxLength));
    Box reference;
    while (references.Next(reference)) {
        // From ID, count (2), count IDs.
        const Span p = reference.payload;
        if (!p.Holds(0, idLength + 2))
            return false;
        const size_t count = BigEndian16(p.data + idLength);
        if (!p.Holds(idLength + 2, count * idLength))
            return false;
        if (reference.type != Tag("dimg") || ReadId(p.data, idLength) != primary)
            continue;
        if (tiles.size() + count > kMostTiles)
            return false;
        for (size_t i = 0; i < count; ++i)
            tiles.push_back(ReadId(p.data + idLength + 2 + i * idLength, idLength));
    }
    return !references.Damaged();
}

// The types of the primary item and of its tiles (sorted) from the item entries.
bool ReadItemTypes(Span box, const std::vector<uint32_t>& tiles, Primary& primary) {
    if (!box.Holds(0, kFullBoxLength))
        return false;
    // The entry count (2 bytes in version 0, else 4) only repeats how many entries follow.
    const size_t countLength = box.data[0] == 0 ? 2 : 4;
    if (!box.Holds(kFullBoxLength, countLength))
        return false;
    BoxWalk entries(box.From(kFullBoxLength + countLength));
    Box entry;
    while (entries.Next(entry)) {
        // infe versions 2 and 3: item ID (2 or 4), protection index (2), item type (4). Older
        // versions carry no type.
        const Span p = entry.payload;
        if (entry.type != Tag("infe") || !p.Holds(0, kFullBoxLength) || p.data[0] < 2)
            continue;
        const size_t idLength = p.data[0] == 2 ? 2 : 4;
        if (!p.Holds(kFullBoxLength, idLength + 2 + 4))
            return false;
        const uint32_t id = ReadId(p.data + kFullBoxLength, idLength);
        const FourCc type = BigEndian32(p.data + kFullBoxLength + idLength + 2);
        if (id == primary.id && !primary.typeKnown) {
            primary.type = type;
            primary.typeKnown = true;
        }
        if (std::binary_search(tiles.begin(), tiles.end(), id)) {
            primary.hevcTile = primary.hevcTile || type == Tag("hvc1");
            primary.av1Tile = primary.av1Tile || type == Tag("av01");
            primary.otherTile = primary.otherTile || (type != Tag("hvc1") && type != Tag("av01"));
        }
    }
    return !entries.Damaged();
}

// The primary item's property associations in one ipma box, appended in order.
bool ReadAssociations(Span box, Primary& primary) {
    if (!box.Holds(0, kFullBoxLength + 4))
        return false;
    const size_t idLength = box.data[0] == 0 ? 2 : 4;
    const bool wideIndex = (box.data[3] & 1) != 0;
    const size_t indexLength = wideIndex ? 2 : 1;
    const uint32_t entries = BigEndian32(box.data + kFullBoxLength);
    size_t at = kFullBoxLength + 4;
    // Each entry takes at least idLength + 1 bytes, so the count read is bounded by the box.
    for (uint32_t i = 0; i < entries; ++i) {
        if (!box.Holds(at, idLength + 1))
            return false;
        const uint32_t id = ReadId(box.data + at, idLength);
        const size_t count = box.data[at + idLength];
        at += idLength + 1;
        if (!box.Holds(at, count * indexLength))
            return false;
        if (id == primary.id) {
            for (size_t k = 0; k < count; ++k) {
                const unsigned char* p = box.data + at + k * indexLength;
                // The top bit marks the property as essential; the rest is its index.
                primary.properties.push_back(wideIndex ? BigEndian16(p) & 0x7FFF : p[0] & 0x7FU);
            }
        }
        at += count * indexLength;
    }
    return true;
}

// The property boxes of ipco, and the primary item's associations from every ipma box.
bool ReadProperties(Span box, Primary& primary, std::vector<Box>& properties) {
    BoxWalk children(box);
    Box child;
    bool haveIpco = false;
    while (children.Next(child)) {
        if (child.type == Tag("ipco") && !haveIpco) {
            haveIpco = true;
            BoxWalk boxes(child.payload);
            Box property;
            while (boxes.Next(property))
                properties.push_back(property);
            if (boxes.Damaged())
                return false;
        } else if (child.type == Tag("ipma") && !ReadAssociations(child.payload, primary)) {
            return false;
        }
    }
    return !children.Damaged() && haveIpco;
}

// The fraction numerator / denominator rounded to the nearest whole number (halves up).
uint64_t Rounded(uint32_t numerator, uint32_t denominator) {
    return (uint64_t{numerator} + denominator / 2) / denominator;
}

// The size as shown: ispe, then clap (crops to its clean aperture) and irot (a quarter or three
// quarters turn swaps the sides) in their order of association; imir does not change it.
bool ShownSize(const Primary& primary, const std::vector<Box>& properties, uint32_t& width,
               uint32_t& height) {
    for (const uint32_t index : primary.properties) {
        if (index > properties.size())
            return false;
    }
    bool haveSize = false;
    for (const uint32_t index : primary.properties) {
        // Index 0 stands for no property.
        if (index == 0 || properties[index - 1].type != Tag("ispe"))
            continue;
        // Version and flags, width (4), height (4).
        const Span p = properties[index - 1].payload;
        if (!p.Holds(0, kFullBoxLength + 8))
            return false;
        width = BigEndian32(p.data + kFullBoxLength);
        height = BigEndian32(p.data + kFullBoxLength + 4);
        haveSize = true;
    }
    if (!haveSize || width == 0 || width > kLargestSide || height == 0 || height > kLargestSide)
        return false;
    for (const uint32_t index : primary.properties) {
        if (index == 0)
            continue;
        const Box& property = properties[index - 1];
        const Span p = property.payload;
        if (property.type == Tag("clap")) {
            // Clean aperture width and height as fractions, then the offsets (not needed for
            // the size). A clean aperture larger than the picture, or empty, is damage.
            if (!p.Holds(0, 32))
                return false;
            const uint32_t widthDenominator = BigEndian32(p.data + 4);
            const uint32_t heightDenominator = BigEndian32(p.data + 12);
            if (widthDenominator == 0 || heightDenominator == 0)
                return false;
            const uint64_t cleanWidth = Rounded(BigEndian32(p.data), widthDenominator);
            const uint64_t cleanHeight = Rounded(BigEndian32(p.data + 8), heightDenominator);
            if (cleanWidth == 0 || cleanWidth > width || cleanHeight == 0 || cleanHeight > height)
                return false;
            width = static_cast<uint32_t>(cleanWidth);
            height = static_cast<uint32_t>(cleanHeight);
        } else if (property.type == Tag("irot")) {
            // The low two bits: quarter turns anticlockwise.
            if (!p.Holds(0, 1))
                return false;
            if ((p.data[0] & 1) != 0)
                std::swap(width, height);
        }
    }
    return true;
}

// The largest chroma subsampling any codec configuration among the properties gives (hvcC:
// chroma_format_idc in its 17th byte; av1C: the monochrome and subsampling flags in its 3rd);
// 4:4:4 when there is none, or one too short to read.
HeifChroma LargestChroma(const std::vector<Box>& properties) {
    bool found = false;
    HeifChroma largest = HeifChroma::Subsampled420;
    const auto take = [&](HeifChroma chroma) {
        found = true;
        largest = std::max(largest, chroma);
    };
    for (const Box& property : properties) {
        const Span p = property.payload;
        if (property.type == Tag("hvcC")) {
            if (!p.Holds(16, 1))
                return HeifChroma::Full444;
            const int format = p.data[16] & 3; // 0 grey, 1 4:2:0, 2 4:2:2, 3 4:4:4
            take(format <= 1   ? HeifChroma::Subsampled420
                 : format == 2 ? HeifChroma::Subsampled422
                               : HeifChroma::Full444);
        } else if (property.type == Tag("av1C")) {
            if (!p.Holds(2, 1))
                return HeifChroma::Full444;
            const unsigned flags = p.data[2];
            const bool grey = (flags >> 4 & 1) != 0;
            const bool halfWidth = (flags >> 3 & 1) != 0;
            const bool halfHeight = (flags >> 2 & 1) != 0;
            take(grey || (halfWidth && halfHeight) ? HeifChroma::Subsampled420
                 : halfWidth                       ? HeifChroma::Subsampled422
                                                   : HeifChroma::Full444);
        }
    }
    return found ? largest : HeifChroma::Full444;
}

// The kind of the primary item, from its type, its tiles' types or the file's brands.
ImageKind KindOf(const Primary& primary, FourCc majorBrand, const std::vector<FourCc>& brands) {
    if (primary.type == Tag("hvc1"))
        return HeicImage;
    if (primary.type == Tag("av01"))
        return AvifImage;
    if (primary.type != Tag("grid"))
        return NotAnImage;
    if (primary.otherTile || (primary.hevcTile && primary.av1Tile))
        return NotAnImage;
    if (primary.hevcTile)
        return HeicImage;
    if (primary.av1Tile)
        return AvifImage;
    // The tiles cannot be told: the major brand, else the one family the other brands name.
    Family family = BrandFamily(majorBrand);
    if (family == Family::None) {
        const bool heic = std::any_of(brands.begin(), brands.end(),
                                      [](FourCc b) { return BrandFamily(b) == Family::Heic; });
        const bool avif = std::any_of(brands.begin(), brands.end(),
                                      [](FourCc b) { return BrandFamily(b) == Family::Avif; });
        family = heic == avif ? Family::None : heic ? Family::Heic : Family::Avif;
    }
    return family == Family::Heic ? HeicImage : family == Family::Avif ? AvifImage : NotAnImage;
}

// Reads the meta box's contents (after its version and flags) for the primary item.
bool ReadMeta(Span meta, FourCc majorBrand, const std::vector<FourCc>& brands,
              ProbeResult& result) {
    if (!meta.Holds(0, kFullBoxLength) || meta.data[0] != 0)
        return false;
    // The first box of each type counts; the order of the boxes is free.
    Span hdlr, pitm, iinf, iprp, iref;
    bool haveHdlr = false, havePitm = false, haveIinf = false, haveIprp = false, haveIref = false;
    BoxWalk children(meta.From(kFullBoxLength));
    Box child;
    while (children.Next(child)) {
        const auto take = [&child](bool& have, Span& span) {
            if (!have) {
                have = true;
                span = child.payload;
            }
        };
        switch (child.type) {
        case Tag("hdlr"):
            take(haveHdlr, hdlr);
            break;
        case Tag("pitm"):
            take(havePitm, pitm);
            break;
        case Tag("iinf"):
            take(haveIinf, iinf);
            break;
        case Tag("iprp"):
            take(haveIprp, iprp);
            break;
        case Tag("iref"):
            take(haveIref, iref);
            break;
        default:
            break;
        }
    }
    // Version and flags, pre-defined (4), handler type (4).
    if (children.Damaged() || !haveHdlr || !havePitm || !haveIinf || !haveIprp ||
        !hdlr.Holds(0, kFullBoxLength + 8) || BigEndian32(hdlr.data + 8) != Tag("pict"))
        return false;

    Primary primary;
    std::vector<uint32_t> tiles;
    if (!ReadPitm(pitm, primary.id) || (haveIref && !ReadTiles(iref, primary.id, tiles)))
        return false;
    std::sort(tiles.begin(), tiles.end());
    std::vector<Box> properties;
    if (!ReadItemTypes(iinf, tiles, primary) || !primary.typeKnown ||
        !ReadProperties(iprp, primary, properties))
        return false;
    const ImageKind kind = KindOf(primary, majorBrand, brands);
    uint32_t width = 0;
    uint32_t height = 0;
    if (kind == NotAnImage || !ShownSize(primary, properties, width, height))
        return false;
    result.kind = kind;
    result.width = static_cast<int32_t>(width);
    result.height = static_cast<int32_t>(height);
    result.animated = false;
    result.layout.heifChroma = LargestChroma(properties);
    return true;
}

// One top-level box of the file: where it starts, its size with the header, the header's length.
struct FileBox {
    FourCc type = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t headerLength = 0;
};

// Reads the header of the box at position, which must lie wholly before end.
template <class Bytes>
bool ReadBoxHeader(Bytes& file, uint64_t position, uint64_t end, FileBox& box) {
    unsigned char header[kBoxHeaderLength + kLargeSizeLength];
    if (position > end || end - position < kBoxHeaderLength ||
        !file.ReadAt(position, header, kBoxHeaderLength))
        return false;
    box.start = position;
    box.type = BigEndian32(header + 4);
    box.size = BigEndian32(header);
    box.headerLength = kBoxHeaderLength;
    if (box.size == 1) {
        if (end - position < kBoxHeaderLength + kLargeSizeLength ||
            !file.ReadAt(position + kBoxHeaderLength, header + kBoxHeaderLength, kLargeSizeLength))
            return false;
        box.size = BigEndian64(header + kBoxHeaderLength);
        box.headerLength += kLargeSizeLength;
    } else if (box.size == 0) {
        box.size = end - position;
    }
    if (box.type == Tag("uuid"))
        box.headerLength += kUserTypeLength;
    return box.size >= box.headerLength && box.size <= end - position;
}

template <class Bytes> bool Read(Bytes& file, ProbeResult& result) {
    const uint64_t fileSize = file.Size();
    FileBox ftyp;
    if (!ReadBoxHeader(file, 0, fileSize, ftyp) || ftyp.type != Tag("ftyp"))
        return false;
    // Major brand (4), minor version (4), compatible brands (4 each).
    const uint64_t ftypLength = ftyp.size - ftyp.headerLength;
    if (ftypLength < 8 || ftypLength > kMostFtypBytes)
        return false;
    std::vector<unsigned char> ftypBytes(static_cast<size_t>(ftypLength));
    if (!file.ReadAt(ftyp.headerLength, ftypBytes.data(), ftypBytes.size()))
        return false;
    const FourCc majorBrand = BigEndian32(ftypBytes.data());
    std::vector<FourCc> brands;
    for (size_t at = 8; at + 4 <= ftypBytes.size(); at += 4)
        brands.push_back(BigEndian32(ftypBytes.data() + at));
    if (!HeifBrand(majorBrand) && std::none_of(brands.begin(), brands.end(), HeifBrand))
        return false;

    // The top-level boxes must fill the file: their headers are read, one after the other, to
    // its last byte. The first meta box is the one that counts.
    FileBox meta;
    bool haveMeta = false;
    uint64_t position = ftyp.size;
    for (int count = 1; position < fileSize; ++count) {
        FileBox box;
        if (count >= kMostTopLevelBoxes || !ReadBoxHeader(file, position, fileSize, box))
            return false;
        if (box.type == Tag("meta") && !haveMeta) {
            meta = box;
            haveMeta = true;
        }
        position += box.size;
    }
    if (!haveMeta || meta.size - meta.headerLength > kMostMetaBytes)
        return false;
    std::vector<unsigned char> metaBytes(static_cast<size_t>(meta.size - meta.headerLength));
    if (!file.ReadAt(meta.start + meta.headerLength, metaBytes.data(), metaBytes.size()))
        return false;
    return ReadMeta({metaBytes.data(), metaBytes.size()}, majorBrand, brands, result);
}

} // namespace

bool ReadHeif(ByteFile& file, ProbeResult& result) {
    return Read(file, result);
}

bool ReadHeif(ByteBuffer& bytes, ProbeResult& result) {
    return Read(bytes, result);
}

} // namespace shared::probe
