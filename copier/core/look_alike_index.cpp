#include "copier/core/look_alike_index.h"

#include <algorithm>

namespace copier {

namespace {

void SortMatches(std::vector<LookAlikeIndex::Match>& matches) {
    std::sort(matches.begin(), matches.end(),
              [](const LookAlikeIndex::Match& a, const LookAlikeIndex::Match& b) {
                  return a.distance != b.distance ? a.distance < b.distance : a.id < b.id;
              });
}

} // namespace

LookAlikeIndex::LookAlikeIndex() {
    for (auto& table : tables_)
        table.resize(std::size_t{1} << kBlockBits);
}

const std::vector<uint16_t>& LookAlikeIndex::MasksUpTo(int bits) {
    // Made once for every radius, on first use; queries from several threads share them.
    static const std::array<std::vector<uint16_t>, kBlockBits + 1> masks = [] {
        std::array<std::vector<uint16_t>, kBlockBits + 1> all;
        std::vector<uint32_t> values(std::size_t{1} << kBlockBits);
        for (uint32_t v = 0; v < values.size(); ++v)
            values[v] = v;
        std::stable_sort(values.begin(), values.end(), [](uint32_t a, uint32_t b) {
            return __builtin_popcount(a) < __builtin_popcount(b);
        });
        for (int r = 0; r <= kBlockBits; ++r)
            for (const uint32_t v : values)
                if (__builtin_popcount(v) <= r)
                    all[static_cast<std::size_t>(r)].push_back(static_cast<uint16_t>(v));
        return all;
    }();
    return masks[static_cast<std::size_t>(std::clamp(bits, 0, kBlockBits))];
}

uint32_t LookAlikeIndex::Add(uint64_t fingerprint) {
    const auto id = static_cast<uint32_t>(prints_.size());
    prints_.push_back(fingerprint);
    for (int b = 0; b < kBlocks; ++b)
        tables_[static_cast<std::size_t>(b)][Block(fingerprint, b)].push_back({fingerprint, id});
    return id;
}

void LookAlikeIndex::Clear() {
    prints_.clear();
    for (auto& table : tables_)
        for (auto& bucket : table)
            std::vector<Slot>().swap(bucket);
}

void LookAlikeIndex::Reserve(std::size_t count) {
    prints_.reserve(count);
}

std::vector<LookAlikeIndex::Match> LookAlikeIndex::Near(uint64_t query, int maxDistance) const {
    std::vector<Match> matches;
    if (maxDistance < 0)
        return matches;
    const int radius = maxDistance / kBlocks;
    const std::vector<uint16_t>& masks = MasksUpTo(radius);
    // Each block's lookups reach about masks / 65536 of the fingerprints; past a quarter of them
    // in all, one pass over every fingerprint costs less.
    if (masks.size() * kBlocks * 4 >= (std::size_t{1} << kBlockBits))
        return NearByScan(query, maxDistance);
    for (int b = 0; b < kBlocks; ++b) {
        const uint32_t own = Block(query, b);
        const auto& table = tables_[static_cast<std::size_t>(b)];
        for (const uint16_t mask : masks)
            for (const Slot& slot : table[own ^ mask]) {
                const uint64_t print = slot.print;
                // A fingerprint met in an earlier block's lookups was measured there.
                bool earlier = false;
                for (int e = 0; e < b && !earlier; ++e)
                    earlier = __builtin_popcount(Block(print, e) ^ Block(query, e)) <= radius;
                if (earlier)
                    continue;
                const int distance = __builtin_popcountll(print ^ query);
                if (distance <= maxDistance)
                    matches.push_back({slot.id, distance});
            }
    }
    SortMatches(matches);
    return matches;
}

std::vector<LookAlikeIndex::Match> LookAlikeIndex::NearByScan(uint64_t query,
                                                              int maxDistance) const {
    std::vector<Match> matches;
    for (std::size_t id = 0; id < prints_.size(); ++id) {
        const int distance = __builtin_popcountll(prints_[id] ^ query);
        if (distance <= maxDistance)
            matches.push_back({static_cast<uint32_t>(id), distance});
    }
    SortMatches(matches);
    return matches;
}

} // namespace copier
