// Finding the stored fingerprints within a Hamming distance of a new one, among millions,
// without comparing it with each (multi-index hashing). A fingerprint is cut into four blocks of
// 16 bits, and each block has a table from its 65536 values to the fingerprints holding that
// value there. Two fingerprints at most d bits apart differ in at most floor(d / 4) bits in one
// of their four blocks at least (were every block more than that apart, they would be more than
// d apart in all). So a query looks up, in each block's table, every value within floor(d / 4)
// bits of its own block, and measures only the fingerprints found there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace copier {

class LookAlikeIndex {
public:
    static constexpr int kBlocks = 4;
    static constexpr int kBlockBits = 16;

    struct Match {
        uint32_t id = 0; // the order in which the fingerprint was added, from 0
        int distance = 0;
        friend bool operator==(const Match&, const Match&) = default;
    };

    LookAlikeIndex();

    // Adds a fingerprint; its id is the count added before it.
    uint32_t Add(uint64_t fingerprint);
    std::size_t Size() const { return prints_.size(); }
    uint64_t Fingerprint(uint32_t id) const { return prints_[id]; }
    void Clear();
    void Reserve(std::size_t count);

    // Every fingerprint within `maxDistance` bits of `query` (0 to 64), nearest first, ids in
    // ascending order among equals.
    std::vector<Match> Near(uint64_t query, int maxDistance) const;

    // The same by comparing with every fingerprint: the reference the index is tested against.
    std::vector<Match> NearByScan(uint64_t query, int maxDistance) const;

private:
    static uint32_t Block(uint64_t print, int block) {
        return static_cast<uint32_t>(print >> (block * kBlockBits)) & 0xFFFFu;
    }
    // The 16-bit masks with at most `bits` bits set, fewest first.
    static const std::vector<uint16_t>& MasksUpTo(int bits);

    // One fingerprint in a table, with its id: a lookup measures it without reaching into
    // prints_, whose places lie all over memory.
    struct Slot {
        uint64_t print;
        uint32_t id;
    };

    std::vector<uint64_t> prints_;
    // Per block, per block value: the fingerprints holding it.
    std::array<std::vector<std::vector<Slot>>, kBlocks> tables_;
};

} // namespace copier
