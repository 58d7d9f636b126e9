// The bytes the image probe reads: a file on disk or a whole file's contents already in memory,
// behind the same few reads, so each format reader is written once for both. A reader asks for
// exactly the bytes it needs at the position it needs them; nothing is read ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace image::probe {

// One file opened for reading raw bytes, closed when the object goes out of scope, so every
// return path of a probe closes it. Each read is one pread at the reader's own position; a seek
// is only arithmetic on that position.
class ByteFile {
public:
    explicit ByteFile(const std::string& path);
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The file's size when it was opened; 0 for what has no size (a FIFO).
    uint64_t Size() const { return size_; }

    // Reads up to count bytes at the current position and moves past them; returns how many
    // were read (fewer at the end of the file or on a read error).
    size_t Read(unsigned char* buffer, size_t count);
    // True when exactly count bytes were read.
    bool ReadExactly(unsigned char* buffer, size_t count) { return Read(buffer, count) == count; }
    // Exactly count bytes at position; false when the file holds fewer there. Moves the
    // current position past them.
    bool ReadAt(uint64_t position, unsigned char* buffer, size_t count);

    // Reads the file's last two bytes; false when the file is shorter than that.
    bool ReadLastTwo(unsigned char* buffer);
    bool SeekTo(int64_t position);
    // Moves forward; a position past the end is allowed (the next read then finds nothing).
    bool Skip(int64_t count);
    int64_t Position() const { return position_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    int64_t position_ = 0;
};

// The same reads over bytes already held in memory (a whole file read once by its caller): every
// read, seek and end-of-file answer is the one ByteFile gives for a file of these bytes.
class ByteBuffer {
public:
    ByteBuffer(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool IsOpen() const { return true; }
    uint64_t Size() const { return size_; }

    size_t Read(unsigned char* buffer, size_t count);
    bool ReadExactly(unsigned char* buffer, size_t count) { return Read(buffer, count) == count; }
    bool ReadAt(uint64_t position, unsigned char* buffer, size_t count);

    bool ReadLastTwo(unsigned char* buffer);
    bool SeekTo(int64_t position);
    bool Skip(int64_t count);
    int64_t Position() const { return static_cast<int64_t>(position_); }

private:
    const unsigned char* data_;
    size_t size_;
    uint64_t position_ = 0; // may lie past the end after a skip, as a file position may
};

// Big- and little-endian numbers in bytes read from a file.
inline uint32_t BigEndian16(const unsigned char* p) {
    return (uint32_t{p[0]} << 8) | p[1];
}
inline uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint64_t BigEndian64(const unsigned char* p) {
    return (uint64_t{BigEndian32(p)} << 32) | BigEndian32(p + 4);
}
inline uint32_t LittleEndian16(const unsigned char* p) {
    return (uint32_t{p[1]} << 8) | p[0];
}
inline uint32_t LittleEndian24(const unsigned char* p) {
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
inline uint32_t LittleEndian32(const unsigned char* p) {
    return (LittleEndian16(p + 2) << 16) | LittleEndian16(p);
}

} // namespace image::probe
