// A fixed-size array of 64-bit words that starts zeroed, taken straight from the kernel for large
// sizes (already zero, no clearing pass) and marked for huge pages, so that a large hash index
// costs few page faults and few TLB misses on its random accesses. Internal to the core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace copier {

class ZeroedArray {
public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t size); // throws std::bad_alloc
    ~ZeroedArray();
    ZeroedArray(ZeroedArray&& other) noexcept;
    ZeroedArray& operator=(ZeroedArray&& other) noexcept;
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    std::size_t size() const { return size_; }
    uint64_t& operator[](std::size_t i) { return data_[i]; }
    const uint64_t& operator[](std::size_t i) const { return data_[i]; }
    const uint64_t* data() const { return data_; }

private:
    void Release();
    uint64_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

} // namespace copier
