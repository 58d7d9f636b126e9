/*
 * Resets the counters between jobs and ties each reported one to its name and field, so callers
 * can loop over them.
 */
#include "copier/core/copy_counters.h"

namespace copier {

void CopyCounters::ResetForJob() {
    // Saved first, since the assignment below puts every field back to its default.
    const int32_t listCount = CopyListCount;
    *this = CopyCounters{};
    CopyListCount = listCount;
}

const std::array<CounterInfo, 7>& ShownCounters() {
    // Rows follow the CounterId order; FolderFileCount, VerifiedCount and LookAlikeCount have
    // none.
    static const std::array<CounterInfo, 7> counters = {{
        {CounterId::CopyListCount, "CopyListCount", &CopyCounters::CopyListCount},
        {CounterId::ScanCount, "ScanCount", &CopyCounters::ScanCount},
        {CounterId::CopyCount, "CopyCount", &CopyCounters::CopyCount},
        {CounterId::NotCopiedCount, "NotCopiedCount", &CopyCounters::NotCopiedCount},
        {CounterId::OutOfSizeCount, "OutOfSizeCount", &CopyCounters::OutOfSizeCount},
        {CounterId::ErrorSizeCount, "ErrorSizeCount", &CopyCounters::ErrorSizeCount},
        {CounterId::SkipCount, "SkipCount", &CopyCounters::SkipCount},
    }};
    return counters;
}

} // namespace copier
