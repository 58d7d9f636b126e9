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

// The number of values within `radius` bits of one of `width` bits.
double ValuesWithin(int width, int radius) {
    double sum = 0, term = 1;
    for (int k = 0; k <= radius && k <= width; ++k) {
        sum += term;
        term = term * (width - k) / (k + 1);
    }
    return sum;
}

// Calls visit(value ^ mask) for every mask of `width` bits with at most `radius` bits set.
template <class Visit>
void ForEachWithin(uint32_t value, int width, int radius, int from, const Visit& visit) {
    visit(value);
    if (radius == 0)
        return;
    for (int bit = from; bit < width; ++bit)
        ForEachWithin(value ^ (uint32_t{1} << bit), width, radius - 1, bit + 1, visit);
}

} // namespace

uint32_t LookAlikeIndex::Add(uint64_t fingerprint) {
    const auto id = static_cast<uint32_t>(prints_.size());
    prints_.push_back(fingerprint);
    return id;
}

void LookAlikeIndex::Rebuild() const {
    for (int b = 0; b < kBlocks; ++b) {
        Table& table = tables_[static_cast<std::size_t>(b)];
        const std::size_t values = std::size_t{1} << kWidth[static_cast<std::size_t>(b)];
        table.offsets.assign(values + 1, 0);
        for (const uint64_t print : prints_)
            ++table.offsets[Block(print, b) + 1];
        for (std::size_t v = 0; v < values; ++v)
            table.offsets[v + 1] += table.offsets[v];
        std::vector<uint32_t> next(table.offsets.begin(), table.offsets.end() - 1);
        table.entries.resize(prints_.size());
        for (std::size_t id = 0; id < prints_.size(); ++id) {
            const uint64_t print = prints_[id];
            table.entries[next[Block(print, b)]++] = Slot{print, static_cast<uint32_t>(id)};
        }
    }
    built_ = prints_.size();
}

void LookAlikeIndex::Clear() {
    prints_.clear();
    built_ = 0;
    for (Table& table : tables_) {
        std::vector<uint32_t>().swap(table.offsets);
        std::vector<Slot>().swap(table.entries);
    }
}

void LookAlikeIndex::Reserve(std::size_t count) {
    prints_.reserve(count);
}

std::vector<LookAlikeIndex::Match> LookAlikeIndex::Near(uint64_t query, int maxDistance) const {
    std::vector<Match> matches;
    if (maxDistance < 0)
        return matches;
    // The newest are measured one by one; past an eighth of those in the tables (and a few
    // thousand), the tables are made again, so adding n and looking each up costs O(n) in all.
    const std::size_t pending = prints_.size() - built_;
    if (pending >= 4096 && pending * 8 >= built_)
        Rebuild();
    const int radius = maxDistance / kBlocks;
    // Past a few lookups per fingerprint held, one pass over every fingerprint costs less.
    double lookups = 0;
    for (int b = 0; b < kBlocks; ++b)
        lookups += ValuesWithin(kWidth[static_cast<std::size_t>(b)], radius);
    if (built_ == 0 || lookups * 4 >= static_cast<double>(built_))
        return NearByScan(query, maxDistance);
    for (int b = 0; b < kBlocks; ++b) {
        const Table& table = tables_[static_cast<std::size_t>(b)];
        ForEachWithin(Block(query, b), kWidth[static_cast<std::size_t>(b)], radius, 0,
                      [&](uint32_t value) {
                          const uint32_t end = table.offsets[value + 1];
                          for (uint32_t i = table.offsets[value]; i < end; ++i) {
                              const Slot& slot = table.entries[i];
                              const uint64_t print = slot.print;
                              // A fingerprint met in an earlier block's lookups was measured
                              // there.
                              bool earlier = false;
                              for (int e = 0; e < b && !earlier; ++e)
                                  earlier = __builtin_popcount(Block(print, e) ^ Block(query, e)) <=
                                            radius;
                              if (earlier)
                                  continue;
                              const int distance = __builtin_popcountll(print ^ query);
                              if (distance <= maxDistance)
                                  matches.push_back({slot.id, distance});
                          }
                      });
    }
    for (std::size_t id = built_; id < prints_.size(); ++id) {
        const int distance = __builtin_popcountll(prints_[id] ^ query);
        if (distance <= maxDistance)
            matches.push_back({static_cast<uint32_t>(id), distance});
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
