// Holds a flag set for the life of a scope and clears it however the scope is left (a return,
// an exception). Both jobs use it for their "running" flag, which the windows read to refuse a
// second start.
#pragma once

namespace shared {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

} // namespace shared
