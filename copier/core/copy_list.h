// The copy list: one entry per copied file (CRC-32, size, width, height), kept in 1000 buckets by
// CRC modulo 1000, each bucket in the order its entries were added; that order is the order of
// the copy-list file. Equal entries are allowed (loading one file twice holds everything twice).
//
// Lookups never scan a bucket: an open-addressing hash index over the four fields answers in
// constant time whatever the list's size, so lists of millions of files stay fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "copier/core/zeroed_array.h"

namespace copier {

struct CopyListEntry {
    uint32_t Crc = 0;
    uint32_t Size = 0;  // low 32 bits of the file size
    int32_t Width = 0;  // 0 for the other-files job
    int32_t Height = 0; // 0 for the other-files job

    friend bool operator==(const CopyListEntry&, const CopyListEntry&) = default;
};

class CopyList {
public:
    static constexpr std::size_t kBucketCount = 1000;

    CopyList();

    // True when an entry equal in all four fields exists.
    bool FindInCopyList(const CopyListEntry& entry) const;
    // Appends the entry to bucket Crc % 1000 (no duplicate test). Throws std::bad_alloc when
    // memory runs out; the list is then unchanged.
    void Add(const CopyListEntry& entry);
    // Adds `count` entries in order, as many calls of Add would, but looks their index slots up
    // ahead of time; for large loads. Returns how many were added before memory ran out (then
    // the rest are not added).
    std::size_t AddMany(const CopyListEntry* entries, std::size_t count);

    // Entries held.
    std::size_t Count() const { return count_; }
    // True when some entry is held more than once.
    bool HoldsRepeats() const { return distinct_ != count_; }
    // True when the entry at `position` of bucket `bucket` is the first of its equals (the one
    // a saved list keeps).
    bool FirstOfItsEquals(std::size_t bucket, std::size_t position) const;
    // Bucket b's entries in the order they were added.
    const std::vector<CopyListEntry>& Bucket(std::size_t b) const { return buckets_[b]; }
    // Makes room for about `count` entries in all (index and buckets), so a large load neither
    // rehashes nor moves its entries as it goes. Throws std::bad_alloc.
    void Reserve(std::size_t count);

private:
    // Where an entry lives: its bucket and its place in that bucket.
    static uint64_t SlotFor(std::size_t bucket, std::size_t position, uint64_t hash);
    const CopyListEntry& EntryAt(uint64_t slot) const;
    static uint64_t Hash(const CopyListEntry& entry);
    // The slot index holding an equal entry, or the empty slot where it would go.
    std::size_t Probe(const CopyListEntry& entry, uint64_t hash, bool& found) const;
    void Rehash(std::size_t slotCount);
    void AddHashed(const CopyListEntry& entry, uint64_t hash);

    std::vector<std::vector<CopyListEntry>> buckets_;
    // Open addressing with linear probing over the distinct entries. A slot is 0 when empty,
    // else a packed word: a tag of the hash (top 22 bits, top bit always set), the bucket
    // (10 bits) and the position in the bucket (32 bits). Equal entries are indexed once, since
    // only presence matters to a lookup.
    ZeroedArray slots_;
    std::size_t distinct_ = 0;
    std::size_t count_ = 0;
};

} // namespace copier
