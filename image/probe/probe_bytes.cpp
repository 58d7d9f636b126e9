// Offsets are 64-bit everywhere, so reads in files above 2 GiB land where they should.
#define _FILE_OFFSET_BITS 64

#include "image/probe/probe_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static_assert(sizeof(off_t) >= 8, "the probe needs 64-bit file offsets");

namespace image::probe {

namespace {
// Both readers keep to this limit, so a position always fits the int64_t that Position() returns.
constexpr int64_t kLargestPosition = std::numeric_limits<int64_t>::max();
}

ByteFile::ByteFile(const std::string& path) {
    // O_NONBLOCK keeps open() from waiting for a writer when the path names a FIFO; on a
    // regular file it changes nothing. A FIFO has no size, so the probe says no at once.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    // fstat runs only on an open descriptor; if either call fails, size_ stays 0 and nothing is
    // thrown.
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && status.st_size > 0)
        size_ = static_cast<uint64_t>(status.st_size);
}

ByteFile::~ByteFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

size_t ByteFile::Read(unsigned char* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, buffer + done, count - done, position_);
        // A signal can interrupt pread before it has read anything, so the same request is made
        // again. End of file (0) or another error ends the loop, and done still counts what
        // earlier rounds read.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
        position_ += got;
    }
    return done;
}

bool ByteFile::ReadAt(uint64_t position, unsigned char* buffer, size_t count) {
    return position <= uint64_t{kLargestPosition} && SeekTo(static_cast<int64_t>(position)) &&
           ReadExactly(buffer, count);
}

bool ByteFile::ReadLastTwo(unsigned char* buffer) {
    // Without the size test, size_ - 2 would wrap round to 2^64 - 1 for a one-byte file.
    return size_ >= 2 && ReadAt(size_ - 2, buffer, 2);
}

bool ByteFile::SeekTo(int64_t position) {
    if (position < 0)
        return false;
    position_ = position;
    return true;
}

bool ByteFile::Skip(int64_t count) {
    // Comparing with the room left keeps position_ + count from overflowing: 5 below the limit, a
    // skip of 5 is taken and one of 6 is refused, leaving position_ as it was.
    if (count < 0 || count > kLargestPosition - position_)
        return false;
    position_ += count;
    return true;
}

size_t ByteBuffer::Read(unsigned char* buffer, size_t count) {
    if (count == 0 || position_ >= size_)
        return 0;
    // The test above keeps this subtraction from wrapping after a skip past the end. With 10
    // bytes, position 8 and count 4, min(4, 2) copies 2 bytes, and the next call returns 0.
    const size_t done = std::min<size_t>(count, size_ - static_cast<size_t>(position_));
    std::memcpy(buffer, data_ + position_, done);
    position_ += done;
    return done;
}

bool ByteBuffer::ReadAt(uint64_t position, unsigned char* buffer, size_t count) {
    return position <= uint64_t{kLargestPosition} && SeekTo(static_cast<int64_t>(position)) &&
           ReadExactly(buffer, count);
}

bool ByteBuffer::ReadLastTwo(unsigned char* buffer) {
    return size_ >= 2 && ReadAt(size_ - 2, buffer, 2);
}

bool ByteBuffer::SeekTo(int64_t position) {
    if (position < 0)
        return false;
    position_ = static_cast<uint64_t>(position);
    return true;
}

bool ByteBuffer::Skip(int64_t count) {
    // SeekTo and Skip both hold position_ at or below the limit, so the unsigned subtraction
    // cannot wrap.
    if (count < 0 || static_cast<uint64_t>(count) > uint64_t{kLargestPosition} - position_)
        return false;
    position_ += static_cast<uint64_t>(count);
    return true;
}

} // namespace image::probe
