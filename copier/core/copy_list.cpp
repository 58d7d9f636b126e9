#include "copier/core/copy_list.h"

#include <algorithm>
#include <new>
#include <utility>

namespace copier {

namespace {

constexpr int kPositionBits = 32;
constexpr int kBucketBits = 10;
constexpr uint64_t kPositionMask = (uint64_t{1} << kPositionBits) - 1;
constexpr uint64_t kBucketMask = (uint64_t{1} << kBucketBits) - 1;
constexpr int kTagShift = kPositionBits + kBucketBits;   // 42
constexpr uint64_t kTagMask = ~uint64_t{0} << kTagShift; // top 22 bits
constexpr uint64_t kTagMark = uint64_t{1} << 63;         // never 0 in a used slot
constexpr std::size_t kInitialSlots = 1024;

// The index grows before it is more than 5/8 full, which keeps linear probes short.
bool Crowded(std::size_t used, std::size_t slots) {
    return used * 8 >= slots * 5;
}

} // namespace

CopyList::CopyList() : buckets_(kBucketCount), slots_(kInitialSlots) {}

uint64_t CopyList::Hash(const CopyListEntry& e) {
    // Two 64-bit words mixed by multiplication and shifts; the CRC alone is already well spread,
    // but files that differ only in size or pixel size must not pile up on one chain.
    uint64_t a = (uint64_t{e.Crc} << 32) | e.Size;
    uint64_t b = (uint64_t{static_cast<uint32_t>(e.Width)} << 32) | static_cast<uint32_t>(e.Height);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

uint64_t CopyList::SlotFor(std::size_t bucket, std::size_t position, uint64_t hash) {
    return ((hash & kTagMask) | kTagMark) | (uint64_t{bucket} << kPositionBits) | position;
}

const CopyListEntry& CopyList::EntryAt(uint64_t slot) const {
    return buckets_[(slot >> kPositionBits) & kBucketMask][slot & kPositionMask];
}

std::size_t CopyList::Probe(const CopyListEntry& entry, uint64_t hash, bool& found) const {
    const std::size_t mask = slots_.size() - 1;
    const uint64_t tag = (hash & kTagMask) | kTagMark;
    // The low bits choose the start; the tag is taken from the high bits, so they differ.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0) {
            found = false;
            return i;
        }
        if ((slot & (kTagMask | kTagMark)) == tag && EntryAt(slot) == entry) {
            found = true;
            return i;
        }
    }
}

bool CopyList::FirstOfItsEquals(std::size_t bucket, std::size_t position) const {
    const CopyListEntry& entry = buckets_[bucket][position];
    bool found = false;
    const std::size_t at = Probe(entry, Hash(entry), found);
    // The index holds the place of the first equal entry added.
    return found && (slots_[at] & ~(kTagMask | kTagMark)) ==
                        ((uint64_t{bucket} << kPositionBits) | position);
}

bool CopyList::FindInCopyList(const CopyListEntry& entry) const {
    bool found = false;
    Probe(entry, Hash(entry), found);
    return found;
}

void CopyList::Rehash(std::size_t slotCount) {
    ZeroedArray old(slotCount); // may throw: the list is still whole then
    std::swap(old, slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < old.size(); ++k) {
        const uint64_t slot = old[k];
        if (slot == 0)
            continue;
        const uint64_t hash = Hash(EntryAt(slot));
        std::size_t i = hash & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void CopyList::Reserve(std::size_t count) {
    std::size_t slots = slots_.size();
    while (Crowded(count, slots))
        slots *= 2;
    if (slots != slots_.size())
        Rehash(slots);
    // Entries spread evenly over the buckets by CRC; an eighth more leaves room for the spread.
    const std::size_t perBucket = count / kBucketCount + count / kBucketCount / 8 + 8;
    for (std::vector<CopyListEntry>& bucket : buckets_)
        if (bucket.capacity() < perBucket)
            bucket.reserve(perBucket);
}

void CopyList::Add(const CopyListEntry& entry) {
    AddHashed(entry, Hash(entry));
}

void CopyList::AddHashed(const CopyListEntry& entry, uint64_t hash) {
    const std::size_t b = entry.Crc % kBucketCount;
    std::vector<CopyListEntry>& bucket = buckets_[b];
    if (bucket.size() >= kPositionMask)
        throw std::bad_alloc(); // more than 4 billion entries in one bucket: cannot be indexed
    bool found = false;
    std::size_t at = Probe(entry, hash, found);
    if (!found && Crowded(distinct_ + 1, slots_.size())) {
        Rehash(slots_.size() * 2);
        at = Probe(entry, hash, found);
    }
    bucket.push_back(entry); // may throw; nothing has changed yet
    if (!found) {
        slots_[at] = SlotFor(b, bucket.size() - 1, hash);
        ++distinct_;
    }
    ++count_;
}

std::size_t CopyList::AddMany(const CopyListEntry* entries, std::size_t count) {
    // Each insert into a large index misses the cache; hashing a group first and prefetching
    // its slots lets those misses overlap instead of following one another.
    constexpr std::size_t kGroup = 16;
    uint64_t hashes[kGroup];
    std::size_t added = 0;
    try {
        for (std::size_t start = 0; start < count; start += kGroup) {
            const std::size_t n = std::min(kGroup, count - start);
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = 0; i < n; ++i) {
                hashes[i] = Hash(entries[start + i]);
                __builtin_prefetch(&slots_[hashes[i] & mask]);
            }
            for (std::size_t i = 0; i < n; ++i) {
                AddHashed(entries[start + i], hashes[i]);
                ++added;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return added;
}

} // namespace copier
