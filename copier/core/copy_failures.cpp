/*
 * Counts every failure but keeps the details of the first ones only.
 */
#include "copier/core/copy_failures.h"

#include <utility>

namespace copier {

void CopyFailureList::Add(CopyFailure failure) {
    ++count_;
    if (failure.step == FailureStep::LinkOut)
        ++linksOut_;
    // An 11th failure makes count_ 11 while named_ stays at 10.
    if (named_.size() < kNamedLimit)
        named_.push_back(std::move(failure));
}

void CopyFailureList::Clear() {
    count_ = 0;
    linksOut_ = 0;
    named_.clear();
}

} // namespace copier
