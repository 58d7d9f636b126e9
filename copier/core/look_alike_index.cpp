#include "copier/core/look_alike_index.h"

#include <algorithm>

// The Hamming distances are counted with the processor's population-count instruction where an
// x86-64 processor has it (all made since about 2008), chosen when the program starts; the
// baseline x86-64 code counts bits by a library call several times slower. The choice is an
// indirect function the loader resolves before ThreadSanitizer's runtime has started, which that
// runtime does not survive, so a build with it keeps the baseline code.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LOOK_ALIKE_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define LOOK_ALIKE_THREAD_SANITIZER
#endif
#if defined(__x86_64__) && defined(__has_attribute) && !defined(LOOK_ALIKE_THREAD_SANITIZER)
#if __has_attribute(target_clones)
#define LOOK_ALIKE_WITH_POPCNT __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef LOOK_ALIKE_WITH_POPCNT
#define LOOK_ALIKE_WITH_POPCNT
#endif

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
    if (recentHeads_[0].empty()) {
        prints_.push_back(fingerprint);
        return id;
    }
    std::array<uint32_t, kBlocks> links{};
    for (int b = 0; b < kBlocks; ++b)
        links[static_cast<std::size_t>(b)] =
            recentHeads_[static_cast<std::size_t>(b)][Block(fingerprint, b)];
    recentLinks_.push_back(links);
    try {
        prints_.push_back(fingerprint);
    } catch (...) {
        recentLinks_.pop_back();
        throw;
    }
    for (int b = 0; b < kBlocks; ++b)
        recentHeads_[static_cast<std::size_t>(b)][Block(fingerprint, b)] = id + 1;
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
    recentLinks_.clear();
    for (int b = 0; b < kBlocks; ++b) {
        std::vector<uint32_t>& heads = recentHeads_[static_cast<std::size_t>(b)];
        if (built_ >= kRecentFrom)
            heads.assign(std::size_t{1} << kWidth[static_cast<std::size_t>(b)], 0);
        else
            std::vector<uint32_t>().swap(heads);
    }
}

void LookAlikeIndex::Clear() {
    prints_.clear();
    built_ = 0;
    for (Table& table : tables_) {
        std::vector<uint32_t>().swap(table.offsets);
        std::vector<Slot>().swap(table.entries);
    }
    for (std::vector<uint32_t>& heads : recentHeads_)
        std::vector<uint32_t>().swap(heads);
    std::vector<std::array<uint32_t, kBlocks>>().swap(recentLinks_);
}

void LookAlikeIndex::Reserve(std::size_t count) {
    prints_.reserve(count);
}

// Defined before Near, its first caller: clang refuses a function that becomes multiversioned
// after it has been used.
LOOK_ALIKE_WITH_POPCNT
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

LOOK_ALIKE_WITH_POPCNT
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
    // A fingerprint met in an earlier block's lookups was measured there.
    const auto measure = [&](uint64_t print, uint32_t id, int block) {
        for (int e = 0; e < block; ++e)
            if (__builtin_popcount(Block(print, e) ^ Block(query, e)) <= radius)
                return;
        const int distance = __builtin_popcountll(print ^ query);
        if (distance <= maxDistance)
            matches.push_back({id, distance});
    };
    const bool chained = !recentHeads_[0].empty();
    std::vector<uint32_t> values;
    values.reserve(static_cast<std::size_t>(ValuesWithin(kWidth[kBlocks - 1], radius)));
    for (int b = 0; b < kBlocks; ++b) {
        const Table& table = tables_[static_cast<std::size_t>(b)];
        const std::vector<uint32_t>& heads = recentHeads_[static_cast<std::size_t>(b)];
        // Three passes, so that each fetch from memory is under way well before it is needed:
        // the table offsets of every value to look up, then their entries, then the reading.
        values.clear();
        ForEachWithin(Block(query, b), kWidth[static_cast<std::size_t>(b)], radius, 0,
                      [&](uint32_t value) {
                          values.push_back(value);
                          __builtin_prefetch(table.offsets.data() + value);
                          if (chained)
                              __builtin_prefetch(heads.data() + value);
                      });
        for (const uint32_t value : values)
            __builtin_prefetch(table.entries.data() + table.offsets[value]);
        for (const uint32_t value : values) {
            const uint32_t end = table.offsets[value + 1];
            for (uint32_t i = table.offsets[value]; i < end; ++i)
                measure(table.entries[i].print, table.entries[i].id, b);
            if (chained)
                for (uint32_t link = heads[value]; link != 0;
                     link = recentLinks_[link - 1 - built_][static_cast<std::size_t>(b)])
                    measure(prints_[link - 1], link - 1, b);
        }
    }
    if (!chained)
        for (std::size_t id = built_; id < prints_.size(); ++id) {
            const int distance = __builtin_popcountll(prints_[id] ^ query);
            if (distance <= maxDistance)
                matches.push_back({static_cast<uint32_t>(id), distance});
        }
    SortMatches(matches);
    return matches;
}

} // namespace copier
