#include "image/probe/heif_probe.h"

#include "image/probe/heif_boxes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace image::probe {

namespace {

// The meta box is read whole into memory; real ones are a few kilobytes (a grid of a hundred
// tiles with their properties stays far below this).
constexpr uint64_t kMostMetaBytes = uint64_t{1} << 20;
// ftyp, meta, mdat, and perhaps free, moov (an image sequence) or uuid boxes.
constexpr int kMostTopLevelBoxes = 64;
// The major brand, the minor version and up to 254 compatible brands.
constexpr uint64_t kMostFtypBytes = 1024;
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

// What the meta box says of the primary item, for its kind and size.
struct Primary {
    uint32_t id = 0;
    FourCc type = 0;
    // The grid tiles' types, as far as iinf names them.
    bool hevcTile = false;
    bool av1Tile = false;
    bool otherTile = false;
    // The indices (from 1) of its properties in ipco, in the order of association.
    std::vector<uint32_t> properties;
};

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
        return ImageKind::Heic;
    if (primary.type == Tag("av01"))
        return ImageKind::Avif;
    if (primary.type != Tag("grid"))
        return ImageKind::NotAnImage;
    if (primary.otherTile || (primary.hevcTile && primary.av1Tile))
        return ImageKind::NotAnImage;
    if (primary.hevcTile)
        return ImageKind::Heic;
    if (primary.av1Tile)
        return ImageKind::Avif;
    // The tiles cannot be told: the major brand, else the one family the other brands name.
    Family family = BrandFamily(majorBrand);
    if (family == Family::None) {
        const bool heic = std::any_of(brands.begin(), brands.end(),
                                      [](FourCc b) { return BrandFamily(b) == Family::Heic; });
        const bool avif = std::any_of(brands.begin(), brands.end(),
                                      [](FourCc b) { return BrandFamily(b) == Family::Avif; });
        family = heic == avif ? Family::None : heic ? Family::Heic : Family::Avif;
    }
    return family == Family::Heic   ? ImageKind::Heic
           : family == Family::Avif ? ImageKind::Avif
                                    : ImageKind::NotAnImage;
}

// Reads the meta box's contents (after its version and flags) for the primary item.
bool ReadMeta(Span metaBox, FourCc majorBrand, const std::vector<FourCc>& brands,
              ProbeResult& result) {
    HeifMeta meta;
    if (!ReadHeifMeta(metaBox, meta))
        return false;
    const HeifItem* item = meta.Item(meta.primary);
    if (item == nullptr)
        return false;
    Primary primary;
    primary.id = item->id;
    primary.type = item->type;
    primary.properties = item->properties;
    for (const uint32_t tile : meta.tiles) {
        const HeifItem* tileItem = meta.Item(tile);
        if (tileItem == nullptr)
            continue; // not named by iinf: the brand tells the kind
        const FourCc type = tileItem->type;
        primary.hevcTile = primary.hevcTile || type == Tag("hvc1");
        primary.av1Tile = primary.av1Tile || type == Tag("av01");
        primary.otherTile = primary.otherTile || (type != Tag("hvc1") && type != Tag("av01"));
    }
    const ImageKind kind = KindOf(primary, majorBrand, brands);
    uint32_t width = 0;
    uint32_t height = 0;
    if (kind == ImageKind::NotAnImage || !ShownSize(primary, meta.properties, width, height))
        return false;
    result.kind = kind;
    result.width = static_cast<int32_t>(width);
    result.height = static_cast<int32_t>(height);
    result.animated = false;
    result.layout.heifChroma = LargestChroma(meta.properties);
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

// Checks the file's top-level boxes and finds its first meta box: its start, and the length of
// its header. False when the file is no HEIF file as the probe takes it.
template <class Bytes>
bool LocateMeta(Bytes& file, FileBox& meta, FourCc& majorBrand, std::vector<FourCc>& brands) {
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
    majorBrand = BigEndian32(ftypBytes.data());
    for (size_t at = 8; at + 4 <= ftypBytes.size(); at += 4)
        brands.push_back(BigEndian32(ftypBytes.data() + at));
    if (!HeifBrand(majorBrand) && std::none_of(brands.begin(), brands.end(), HeifBrand))
        return false;

    // The top-level boxes must fill the file: their headers are read, one after the other, to
    // its last byte. The first meta box is the one that counts.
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
    return haveMeta && meta.size - meta.headerLength <= kMostMetaBytes;
}

template <class Bytes> bool Read(Bytes& file, ProbeResult& result) {
    FileBox meta;
    FourCc majorBrand = 0;
    std::vector<FourCc> brands;
    if (!LocateMeta(file, meta, majorBrand, brands))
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

bool FindHeifMeta(const unsigned char* data, size_t size, Span& meta) {
    ByteBuffer bytes(data, size);
    FileBox box;
    FourCc majorBrand = 0;
    std::vector<FourCc> brands;
    if (!LocateMeta(bytes, box, majorBrand, brands))
        return false;
    meta = {data + box.start + box.headerLength, static_cast<size_t>(box.size - box.headerLength)};
    return true;
}

} // namespace image::probe
