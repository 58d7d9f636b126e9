// The one reader of a HEIF file's ISO base media boxes: the top-level boxes, and in the meta box
// the items (pitm, iinf), their properties (iprp: ipco, ipma), their references (iref) and their
// locations (iloc, idat). The probe reads a picture's kind and size through it, the stream guard
// (heif_streams.h) the coded streams of every item, the HEIF decoder the chroma format: all three
// see the same items the same way.
//
// Every walk is bounded by the bytes it walks (each box or entry moves on by at least a byte),
// by a count of boxes, items and extents, and asks the caller's abort check in each loop over
// items or extents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace image::probe {

// Box types and brands: four ASCII bytes, read as one big-endian number.
using FourCc = uint32_t;
constexpr FourCc Tag(const char (&text)[5]) {
    return (FourCc{static_cast<unsigned char>(text[0])} << 24) |
           (FourCc{static_cast<unsigned char>(text[1])} << 16) |
           (FourCc{static_cast<unsigned char>(text[2])} << 8) |
           FourCc{static_cast<unsigned char>(text[3])};
}

// Asked in each loop over items or extents; true stops the read, which then fails.
using BoxAbortCheck = std::function<bool()>;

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
class BoxWalk {
public:
    explicit BoxWalk(Span parent) : parent_(parent) {}

    // The next box; false at the end of the span or on damage (then Damaged() is true).
    bool Next(Box& box);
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

// Where an item's data lies: its extents one after the other, each in the file or in idat.
struct ItemExtent {
    uint64_t offset = 0; // from the start of the file, or of idat's payload
    uint64_t length = 0; // never 0: an extent "to the end" is resolved to its length
};

struct HeifItem {
    uint32_t id = 0;
    FourCc type = 0;      // 0 when iinf has no entry with a type for it
    bool inIdat = false;  // construction method 1: the extents lie in idat
    bool located = false; // iloc names it
    std::vector<ItemExtent> extents;
    std::vector<uint32_t> properties; // indices (from 1) into ipco, in the order of association
};

// What the meta box says. Spans point into the meta box's bytes, which must outlive it.
struct HeifMeta {
    uint32_t primary = 0;
    std::vector<HeifItem> items; // sorted by id
    std::vector<Box> properties; // ipco's boxes, in order
    std::vector<uint32_t> tiles; // the items the primary item is derived from (dimg)
    Span idat;

    // The item of that id, or null.
    const HeifItem* Item(uint32_t id) const;
    // The item's first associated property of that type, or null.
    const Box* Property(const HeifItem& item, FourCc type) const;
};

// Reads the meta box's payload (after its box header, with version and flags): a 'pict'
// handler, pitm, iinf, iprp with ipco, and iref when it is there, the first box of each type
// counting. With `fileSize`, iloc is read too and every item's extents resolved: an extent that
// lies outside the file (or idat), an item whose extents add up to more than the file, or more
// extents in all than the iloc box has bytes, make the meta box unreadable. False when a box it
// needs is missing or damaged, or the abort check said stop.
bool ReadHeifMeta(Span meta, HeifMeta& out, const uint64_t* fileSize = nullptr,
                  const BoxAbortCheck* abort = nullptr);

// The first top-level meta box of a whole HEIF file held in memory, checked as the probe checks
// a file (ftyp naming a HEIF brand, whole top-level boxes to the last byte, a meta box of at most
// 1 MiB); its payload in `meta`.
bool FindHeifMeta(const unsigned char* data, size_t size, Span& meta);

} // namespace image::probe
