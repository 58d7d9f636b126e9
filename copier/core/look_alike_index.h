// Finding the stored fingerprints within a Hamming distance of a new one, among millions,
// without comparing it with each (multi-index hashing). A fingerprint is cut into three blocks
// (21, 21 and 22 bits), and each block has a table from its values to the fingerprints holding
// that value there. Two fingerprints at most d bits apart differ in at most floor(d / 3) bits in
// one of their blocks at least (were every block more than that apart, they would be more than d
// apart in all). So a query looks up, in each block's table, every value within floor(d / 3) bits
// of its own block, and measures only the fingerprints found there: at distance 8, 3 x 232
// lookups that meet about five fingerprints each among ten million.
//
// The tables are sorted arrays (an offset per block value into one array of fingerprints), made
// again by the first lookup after the fingerprints added since reach an eighth of those in them
// (so a file of millions read at once is sorted once). Until then the newest are measured one by
// one while they are few; once the tables hold kRecentFrom or more (up to an eighth of ten
// million may come after them: a job adding its pictures to a large list), each block also
// chains the newest by their block value, so a lookup reaches them as it reaches the sorted
// ones. A lookup fetches the table places it will read ahead of reading them, so the memory's
// delays overlap. Lookups and additions are made on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace copier {

class LookAlikeIndex {
public:
    static constexpr int kBlocks = 3;
    // From this many fingerprints in the tables, the newest are chained by block value.
    static constexpr std::size_t kRecentFrom = std::size_t{1} << 18;

    struct Match {
        uint32_t id = 0; // the order in which the fingerprint was added, from 0
        int distance = 0;
        friend bool operator==(const Match&, const Match&) = default;
    };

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
#pragma pack(push, 4)
    // One fingerprint in a table, with its id: a lookup measures it without reaching into
    // prints_, whose places lie all over memory.
    struct Slot {
        uint64_t print;
        uint32_t id;
    };
#pragma pack(pop)

    static constexpr std::array<int, kBlocks> kShift = {0, 21, 42};
    static constexpr std::array<int, kBlocks> kWidth = {21, 21, 22};
    static uint32_t Block(uint64_t print, int block) {
        return static_cast<uint32_t>(print >> kShift[static_cast<std::size_t>(block)]) &
               ((uint32_t{1} << kWidth[static_cast<std::size_t>(block)]) - 1);
    }
    void Rebuild() const;

    std::vector<uint64_t> prints_;
    mutable std::size_t built_ = 0; // prints_[0, built_) are in the tables
    struct Table {
        std::vector<uint32_t> offsets; // per block value: where its entries begin (one more at the end)
        std::vector<Slot> entries;     // by block value
    };
    mutable std::array<Table, kBlocks> tables_;
    // The fingerprints added since the tables were made, chained per block by block value, while
    // the tables hold kRecentFrom or more (else empty, and the newest are measured one by one):
    // recentHeads_[b][value] is 1 + the id of the newest with that value (0: none),
    // recentLinks_[id - built_][b] 1 + the id of the one before it with the same value.
    mutable std::array<std::vector<uint32_t>, kBlocks> recentHeads_;
    mutable std::vector<std::array<uint32_t, kBlocks>> recentLinks_;
};

} // namespace copier
