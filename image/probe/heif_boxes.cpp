#include "image/probe/heif_boxes.h"

#include <algorithm>
#include <map>

#include "image/probe/probe_bytes.h"

namespace image::probe {

namespace {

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

// An item ID: 16 bits in version 0 of pitm, iref and ipma, 32 bits in later versions.
uint32_t ReadId(const unsigned char* p, size_t length) {
    return length == 2 ? BigEndian16(p) : BigEndian32(p);
}

// A big-endian number of 0 to 8 bytes (iloc's field sizes may be 0).
uint64_t ReadNumber(const unsigned char* p, size_t length) {
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = value << 8 | p[i];
    return value;
}

bool Stop(const BoxAbortCheck* abort) {
    return abort != nullptr && *abort && (*abort)();
}

// The items being read, by id.
using Items = std::map<uint32_t, HeifItem>;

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

// The items with a type (infe versions 2 and 3); the first entry of an id gives its type.
bool ReadItemTypes(Span box, Items& items, const BoxAbortCheck* abort) {
    if (!box.Holds(0, kFullBoxLength))
        return false;
    // The entry count (2 bytes in version 0, else 4) only repeats how many entries follow.
    const size_t countLength = box.data[0] == 0 ? 2 : 4;
    if (!box.Holds(kFullBoxLength, countLength))
        return false;
    BoxWalk entries(box.From(kFullBoxLength + countLength));
    Box entry;
    while (entries.Next(entry)) {
        if (Stop(abort))
            return false;
        // Item ID (2 or 4), protection index (2), item type (4). Older versions carry no type.
        const Span p = entry.payload;
        if (entry.type != Tag("infe") || !p.Holds(0, kFullBoxLength) || p.data[0] < 2)
            continue;
        const size_t idLength = p.data[0] == 2 ? 2 : 4;
        if (!p.Holds(kFullBoxLength, idLength + 2 + 4))
            return false;
        const uint32_t id = ReadId(p.data + kFullBoxLength, idLength);
        if (items.count(id) == 0) {
            HeifItem& item = items[id];
            item.id = id;
            item.type = BigEndian32(p.data + kFullBoxLength + idLength + 2);
        }
    }
    return !entries.Damaged();
}

// The property associations of one ipma box, appended to the items iinf named.
bool ReadAssociations(Span box, Items& items, const BoxAbortCheck* abort) {
    if (!box.Holds(0, kFullBoxLength + 4))
        return false;
    const size_t idLength = box.data[0] == 0 ? 2 : 4;
    const bool wideIndex = (box.data[3] & 1) != 0;
    const size_t indexLength = wideIndex ? 2 : 1;
    const uint32_t entries = BigEndian32(box.data + kFullBoxLength);
    size_t at = kFullBoxLength + 4;
    // Each entry takes at least idLength + 1 bytes, so the count read is bounded by the box.
    for (uint32_t i = 0; i < entries; ++i) {
        if (Stop(abort) || !box.Holds(at, idLength + 1))
            return false;
        const uint32_t id = ReadId(box.data + at, idLength);
        const size_t count = box.data[at + idLength];
        at += idLength + 1;
        if (!box.Holds(at, count * indexLength))
            return false;
        const auto item = items.find(id);
        if (item != items.end()) {
            for (size_t k = 0; k < count; ++k) {
                const unsigned char* p = box.data + at + k * indexLength;
                // The top bit marks the property as essential; the rest is its index.
                item->second.properties.push_back(wideIndex ? BigEndian16(p) & 0x7FFF
                                                            : p[0] & 0x7FU);
            }
        }
        at += count * indexLength;
    }
    return true;
}

// The property boxes of ipco, and the associations from every ipma box.
bool ReadProperties(Span box, Items& items, std::vector<Box>& properties,
                    const BoxAbortCheck* abort) {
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
        } else if (child.type == Tag("ipma") && !ReadAssociations(child.payload, items, abort)) {
            return false;
        }
    }
    return !children.Damaged() && haveIpco;
}

// Every item's extents from iloc (versions 0 to 2), resolved against the file or idat. An extent
// outside its base, or an item whose extents add up to more than its base holds, is damage; so is
// more extents in all than the box has bytes (fields of size 0 take no bytes, and would otherwise
// let a small box name millions of extents).
bool ReadLocations(Span box, uint64_t fileSize, Span idat, Items& items,
                   const BoxAbortCheck* abort) {
    if (!box.Holds(0, kFullBoxLength + 2))
        return false;
    const unsigned version = box.data[0];
    if (version > 2)
        return false;
    const uint32_t sizes = BigEndian16(box.data + kFullBoxLength);
    const size_t offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15,
                 baseSize = (sizes >> 4) & 15;
    const size_t indexSize = version == 1 || version == 2 ? (sizes & 15) : 0;
    if (offsetSize > 8 || lengthSize > 8 || baseSize > 8 || indexSize > 8)
        return false;
    const size_t idLength = version < 2 ? 2 : 4;
    size_t at = kFullBoxLength + 2;
    if (!box.Holds(at, idLength))
        return false;
    const uint64_t count = ReadNumber(box.data + at, idLength);
    at += idLength;
    uint64_t extentsRead = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // Item ID, construction method (versions 1 and 2), data reference index (2), base
        // offset, extent count (2).
        const size_t methodLength = version == 0 ? 0 : 2;
        if (Stop(abort) || !box.Holds(at, idLength + methodLength + 2 + baseSize + 2))
            return false;
        const uint32_t id = ReadId(box.data + at, idLength);
        at += idLength;
        const unsigned method =
            methodLength == 0 ? 0 : static_cast<unsigned>(BigEndian16(box.data + at) & 15);
        at += methodLength + 2;
        const uint64_t base = ReadNumber(box.data + at, baseSize);
        at += baseSize;
        const uint32_t extents = BigEndian16(box.data + at);
        at += 2;
        const auto found = items.find(id);
        HeifItem* item = found != items.end() ? &found->second : nullptr;
        const uint64_t baseBytes = method == 1 ? idat.size : fileSize;
        uint64_t itemBytes = 0;
        if (item != nullptr) {
            item->located = true;
            item->inIdat = method == 1;
            item->extents.clear();
            // Construction method 2 (data from other items) is not read: no extent is usable.
            if (method > 1)
                item->located = false;
        }
        for (uint32_t e = 0; e < extents; ++e) {
            if (Stop(abort) || ++extentsRead > box.size ||
                !box.Holds(at, indexSize + offsetSize + lengthSize))
                return false;
            at += indexSize;
            const uint64_t offset = ReadNumber(box.data + at, offsetSize);
            at += offsetSize;
            const uint64_t length = ReadNumber(box.data + at, lengthSize);
            at += lengthSize;
            if (item == nullptr || !item->located)
                continue;
            if (offset > UINT64_MAX - base || base + offset > baseBytes)
                return false;
            const uint64_t start = base + offset;
            const uint64_t rest = baseBytes - start;
            const uint64_t resolved = length == 0 ? rest : length;
            if (resolved > rest || resolved > baseBytes - itemBytes)
                return false;
            itemBytes += resolved;
            if (resolved > 0)
                item->extents.push_back({start, resolved});
        }
    }
    return true;
}

} // namespace

bool BoxWalk::Next(Box& box) {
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

const HeifItem* HeifMeta::Item(uint32_t id) const {
    const auto found =
        std::lower_bound(items.begin(), items.end(), id,
                         [](const HeifItem& item, uint32_t i) { return item.id < i; });
    return found != items.end() && found->id == id ? &*found : nullptr;
}

const Box* HeifMeta::Property(const HeifItem& item, FourCc type) const {
    for (const uint32_t index : item.properties)
        if (index != 0 && index <= properties.size() && properties[index - 1].type == type)
            return &properties[index - 1];
    return nullptr;
}

bool ReadHeifMeta(Span meta, HeifMeta& out, const uint64_t* fileSize, const BoxAbortCheck* abort) {
    if (!meta.Holds(0, kFullBoxLength) || meta.data[0] != 0)
        return false;
    // The first box of each type counts; the order of the boxes is free.
    Span hdlr, pitm, iinf, iprp, iref, iloc, idat;
    bool haveHdlr = false, havePitm = false, haveIinf = false, haveIprp = false, haveIref = false,
         haveIloc = false, haveIdat = false;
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
        case Tag("iloc"):
            take(haveIloc, iloc);
            break;
        case Tag("idat"):
            take(haveIdat, idat);
            break;
        default:
            break;
        }
    }
    // Version and flags, pre-defined (4), handler type (4).
    if (children.Damaged() || !haveHdlr || !havePitm || !haveIinf || !haveIprp ||
        !hdlr.Holds(0, kFullBoxLength + 8) || BigEndian32(hdlr.data + 8) != Tag("pict"))
        return false;

    out = {};
    out.idat = idat;
    if (!ReadPitm(pitm, out.primary) || (haveIref && !ReadTiles(iref, out.primary, out.tiles)))
        return false;
    Items items;
    if (!ReadItemTypes(iinf, items, abort) || !ReadProperties(iprp, items, out.properties, abort))
        return false;
    if (fileSize != nullptr && (!haveIloc || !ReadLocations(iloc, *fileSize, idat, items, abort)))
        return false;
    out.items.reserve(items.size());
    for (auto& [id, item] : items)
        out.items.push_back(std::move(item));
    return true;
}

} // namespace image::probe
