// Offsets are 64-bit everywhere, so segment skips in files above 2 GiB land where they should.
#define _FILE_OFFSET_BITS 64

#include "shared/image_probe.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

static_assert(sizeof(off_t) >= 8, "the probe needs 64-bit file offsets");

namespace shared {

namespace {

// One file opened for reading raw bytes, closed when the object goes out of scope, so every
// return path of a probe closes it.
class ByteFile {
public:
    explicit ByteFile(const std::string& path) {
        // O_NONBLOCK keeps open() from waiting for a writer when the path names a FIFO; on a
        // regular file it changes nothing. Reads of a FIFO then find no data and the probe says no.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        file_ = ::fdopen(fd, "rb");
        if (file_ == nullptr)
            ::close(fd);
    }
    ~ByteFile() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }

    // Reads up to count bytes at the current position; returns how many were read.
    size_t Read(unsigned char* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }
    // True when exactly count bytes were read.
    bool ReadExactly(unsigned char* buffer, size_t count) { return Read(buffer, count) == count; }

    // Reads the file's last two bytes; false when the file is shorter than that.
    bool ReadLastTwo(unsigned char* buffer) {
        return ::fseeko(file_, -2, SEEK_END) == 0 && ReadExactly(buffer, 2);
    }
    bool SeekTo(off_t position) { return ::fseeko(file_, position, SEEK_SET) == 0; }
    bool Skip(off_t count) { return ::fseeko(file_, count, SEEK_CUR) == 0; }
    // The current position, or -1 when it cannot be told.
    off_t Position() { return ::ftello(file_); }

private:
    std::FILE* file_ = nullptr;
};

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kSof0 = 0xC0;
constexpr unsigned char kSof1 = 0xC1;
constexpr unsigned char kSof2 = 0xC2;

// The GIF bytes searched for an animation extension: offsets 10 to 1033.
constexpr size_t kGifSearchWindow = 1024;
constexpr size_t kSignatureLength = 14; // 21 FF 0B and the 11-byte application identifier
constexpr size_t kIdentifierLength = 11;
constexpr unsigned char kNetscapeSignature[kSignatureLength + 1] = "\x21\xFF\x0BNETSCAPE2.0";
constexpr unsigned char kAnimextsSignature[kSignatureLength + 1] = "\x21\xFF\x0B"
                                                                   "ANIMEXTS1.0";

// Copies count bytes into a 20-byte text and terminates it there.
void SetText(char (&text)[20], const unsigned char* bytes, size_t count) {
    std::memset(text, 0, sizeof text);
    std::memcpy(text, bytes, count);
}

} // namespace

bool ChGetImgSize::GetJpegSize(const std::string& path, int32_t& width, int32_t& height) {
    GifAnimation[0] = '\0';
    ByteFile file(path);
    if (!file.IsOpen())
        return false;

    unsigned char bytes[10];
    if (!file.ReadLastTwo(bytes) || bytes[0] != kMarkerStart || bytes[1] != kEndOfImage)
        return false;
    if (!file.SeekTo(0) || !file.ReadExactly(bytes, 2) || bytes[0] != kMarkerStart ||
        bytes[1] != kStartOfImage)
        return false;

    std::memset(JpegType, 0, sizeof JpegType);
    for (;;) {
        // Every marker is taken to carry a length: a fill byte FF before a marker, or scan data
        // where a marker should be, ends the walk with no.
        if (!file.ReadExactly(bytes, 2) || bytes[0] != kMarkerStart)
            return false;
        const unsigned char marker = bytes[1];

        if (marker == kSof0 || marker == kSof1 || marker == kSof2) {
            // Length (2), sample precision (1), height (2), width (2).
            if (!file.ReadExactly(bytes, 7))
                return false;
            height = (int32_t{bytes[3]} << 8) | bytes[4];
            width = (int32_t{bytes[5]} << 8) | bytes[6];
            if (marker != kSof0) {
                // The identifier holds at most 8 bytes, so the suffix always fits.
                const size_t length = std::strlen(JpegType);
                JpegType[length] = marker == kSof1 ? '1' : '2';
                JpegType[length + 1] = '\0';
            }
            return true;
        }

        if (marker == kApp0 || marker == kApp1) {
            // The identifier after the length ("JFIF", "Exif"), up to its NUL and at most 8
            // bytes; then back to the length, to skip the segment like any other.
            const off_t segmentStart = file.Position();
            if (segmentStart < 0 || !file.ReadExactly(bytes, 10))
                return false;
            const unsigned char* identifier = bytes + 2;
            size_t identifierLength = 0;
            while (identifierLength < 8 && identifier[identifierLength] != '\0')
                ++identifierLength;
            SetText(JpegType, identifier, identifierLength);
            if (!file.SeekTo(segmentStart))
                return false;
        }

        if (!file.ReadExactly(bytes, 2))
            return false;
        const off_t length = (off_t{bytes[0]} << 8) | bytes[1];
        if (length < 2)
            return false;
        // Each turn moves at least 4 bytes on, and a skip past the end leaves nothing to read,
        // so the walk always ends.
        if (!file.Skip(length - 2))
            return false;
    }
}

bool ChGetImgSize::GetGifSize(const std::string& path, int32_t& width, int32_t& height) {
    ByteFile file(path);
    if (!file.IsOpen())
        return false;
    GifAnimation[0] = '\0';

    unsigned char header[10];
    if (!file.ReadExactly(header, sizeof header) || std::memcmp(header, "GIF", 3) != 0)
        return false;
    SetText(GifVersion, header, 6);
    width = header[6] + 256 * int32_t{header[7]};
    height = header[8] + 256 * int32_t{header[9]};

    if (searchGifAnimation_) {
        unsigned char window[kGifSearchWindow];
        const size_t count = file.Read(window, sizeof window);
        // A signature ending on the last byte read is not looked at.
        for (size_t i = 0; i + kSignatureLength < count; ++i) {
            if (std::memcmp(window + i, kNetscapeSignature, kSignatureLength) == 0 ||
                std::memcmp(window + i, kAnimextsSignature, kSignatureLength) == 0) {
                SetText(GifAnimation, window + i + 3, kIdentifierLength);
                break;
            }
        }
    }

    unsigned char trailer[2];
    return file.ReadLastTwo(trailer) && trailer[0] == 0x00 && trailer[1] == 0x3B;
}

ImageKind ChGetImgSize::ProbeImage(const std::string& path, int32_t& width, int32_t& height) {
    if (GetJpegSize(path, width, height))
        return JpegImage;
    if (GetGifSize(path, width, height))
        return GifImage;
    return NotAnImage;
}

} // namespace shared
