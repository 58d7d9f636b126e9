/*
 * Takes zeroed memory as an anonymous kernel mapping for large arrays or from calloc for small
 * ones, and gives it back the same way. The constructor records which was used; Release, shared by
 * the destructor and move assignment, reads that flag to pick the matching call.
 */
#include "copier/core/zeroed_array.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace copier {

namespace {
constexpr std::size_t kMapFrom = 1 << 21; // bytes; smaller arrays come from the heap
}

ZeroedArray::ZeroedArray(std::size_t size) : size_(size) {
    // Refuses a count whose byte size would wrap around size_t and yield a far smaller block.
    if (size > SIZE_MAX / sizeof(uint64_t))
        throw std::bad_alloc();
    const std::size_t bytes = size * sizeof(uint64_t);
    if (bytes >= kMapFrom) {
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, bytes, MADV_HUGEPAGE); // a hint: without huge pages it only costs speed
#endif
        data_ = static_cast<uint64_t*>(p);
        mapped_ = true;
    } else {
        // calloc may return null for a zero size, which would look like a failure, so one word is
        // asked for.
        data_ = static_cast<uint64_t*>(std::calloc(size == 0 ? 1 : size, sizeof(uint64_t)));
        if (!data_)
            throw std::bad_alloc();
    }
}

ZeroedArray::~ZeroedArray() {
    Release();
}

ZeroedArray::ZeroedArray(ZeroedArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ZeroedArray& ZeroedArray::operator=(ZeroedArray&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void ZeroedArray::Release() {
    if (!data_)
        return;
    if (mapped_)
        ::munmap(data_, size_ * sizeof(uint64_t));
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace copier
