#include "image/probe/image_probe.h"

#include "image/probe/heif_probe.h"
#include "image/probe/png_probe.h"
#include "image/probe/probe_bytes.h"
#include "image/probe/webp_probe.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace image {

namespace {

using probe::ByteBuffer;
using probe::ByteFile;

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kSof0 = 0xC0;
constexpr unsigned char kSof1 = 0xC1;
constexpr unsigned char kSof2 = 0xC2;
constexpr unsigned char kStartOfScan = 0xDA;

// How far a JPEG that does not end with its end marker is read for one: a picture a camera or
// phone writes ends long before this; what lies after its end (padding, an appended video) is
// never read.
constexpr uint64_t kMostJpegBytesRead = uint64_t{1} << 30;

// The GIF bytes searched for an animation extension: offsets 10 to 1033.
constexpr size_t kGifSearchWindow = 1024;
constexpr size_t kSignatureLength = 14; // 21 FF 0B and the 11-byte application identifier
constexpr size_t kIdentifierLength = 11;
constexpr unsigned char kNetscapeSignature[kSignatureLength + 1] = "\x21\xFF\x0BNETSCAPE2.0";
constexpr unsigned char kAnimextsSignature[kSignatureLength + 1] = "\x21\xFF\x0B"
                                                                   "ANIMEXTS1.0";

// An Exif block: the APP1 identifier, then a TIFF header (byte order "II" or "MM", 42, the
// offset of IFD0 from the header's start) and IFD0: a 2-byte entry count, then 12-byte entries
// of tag (2), type (2), count (4) and value (4, the value itself when it fits).
constexpr unsigned char kExifIdentifier[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kExifIdentifierLength = sizeof kExifIdentifier;
constexpr size_t kTiffHeaderLength = 8;
constexpr size_t kIfdEntryLength = 12;
constexpr uint16_t kTiffMagic = 42;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr int32_t kAsStored = 1;

// Reads 2- and 4-byte numbers of a TIFF block in its byte order. Each range is checked with
// Holds before it is read; offsets and counts are 64-bit there, so none from the file can wrap
// around.
class TiffBytes {
public:
    TiffBytes(const unsigned char* data, size_t size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    bool Holds(uint64_t offset, uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    uint16_t Read16(uint64_t offset) const {
        const unsigned char* p = data_ + offset;
        return static_cast<uint16_t>(bigEndian_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    }
    uint32_t Read32(uint64_t offset) const {
        const uint32_t high = Read16(offset + (bigEndian_ ? 0 : 2));
        const uint32_t low = Read16(offset + (bigEndian_ ? 2 : 0));
        return (high << 16) | low;
    }

private:
    const unsigned char* data_;
    size_t size_;
    bool bigEndian_;
};

// The bytes up to the first NUL among count bytes, as the texts are read.
std::string TextOf(const unsigned char* bytes, size_t count) {
    return std::string(bytes, std::find(bytes, bytes + count, 0));
}

// Reads the Exif APP1 segment whose payload (the bytes after its length field) is `count` bytes
// from `start`, in one read, and gives its orientation. A segment cut short by the end of the
// file is read as far as it goes.
template <class Bytes>
int32_t ReadExifSegmentOrientation(Bytes& file, int64_t start, size_t count) {
    std::vector<unsigned char> segment(count);
    if (!file.SeekTo(start))
        return kAsStored;
    segment.resize(file.Read(segment.data(), count));
    return ExifOrientation(segment.data(), segment.size());
}

// A start-of-frame marker of any kind (C0 to CF but for DHT, JPG and DAC).
bool IsFrameMarker(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The frame header's components, from its first bytes as read (`count` of them: length (2),
// precision (1), height (2), width (2), component count (1), then 3 bytes each: identifier,
// sampling factors, table). Nothing is set when they do not lie inside the segment or among the
// bytes read, or are more than the layout holds.
void ReadJpegSampling(const unsigned char* frame, size_t count, PictureLayout& layout) {
    const size_t length = (size_t{frame[0]} << 8) | frame[1];
    if (count < 8)
        return;
    const size_t components = frame[7];
    if (components == 0 || components > PictureLayout::kMostJpegComponents ||
        length < 8 + 3 * components || count < 8 + 3 * components)
        return;
    const unsigned char* factors = frame + 8 + 1;
    for (size_t c = 0; c < components; ++c) {
        const unsigned char f = factors[3 * c];
        if ((f >> 4) < 1 || (f >> 4) > 4 || (f & 15) < 1 || (f & 15) > 4)
            return;
    }
    for (size_t c = 0; c < components; ++c) {
        layout.jpegHorizontal[c] = static_cast<uint8_t>(factors[3 * c] >> 4);
        layout.jpegVertical[c] = static_cast<uint8_t>(factors[3 * c] & 15);
    }
    layout.jpegComponents = static_cast<int32_t>(components);
}

// Reads entropy-coded data from the reader's position up to the first marker in it, and returns
// that marker with the reader just past it, or -1 at the end of the file (or of `budget`). In
// entropy-coded data FF is always followed by 00 (a stuffed FF byte), by a restart marker D0 to
// D7 that the scan goes on after, or by fill bytes FF before a marker: an end marker FF D9 never
// occurs in it but as the end.
template <class Bytes> int ReadScanToMarker(Bytes& file, uint64_t& budget) {
    static constexpr size_t kChunk = 64 * 1024;
    std::vector<unsigned char> chunk(kChunk);
    bool afterFF = false;
    for (;;) {
        const int64_t start = file.Position();
        const size_t got =
            file.Read(chunk.data(), static_cast<size_t>(std::min<uint64_t>(kChunk, budget)));
        if (got == 0)
            return -1;
        budget -= got;
        for (size_t i = 0; i < got; ++i) {
            const unsigned char byte = chunk[i];
            if (!afterFF) {
                afterFF = byte == kMarkerStart;
                continue;
            }
            if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD7)) {
                afterFF = false;
                continue;
            }
            if (byte == kMarkerStart)
                continue;
            if (!file.SeekTo(start + static_cast<int64_t>(i) + 1))
                return -1;
            return byte;
        }
    }
}

// From just after a JPEG's frame header: true when its markers lead to a scan and an end marker
// follows the scans, all within kMostJpegBytesRead of the file's start. Segments between scans
// (tables, restart intervals, the further scans of a progressive picture) are skipped by their
// lengths; each scan's entropy-coded data is read up to the marker that ends it.
template <class Bytes> bool FindJpegEndAfterScan(Bytes& file) {
    bool scanned = false;
    int marker = -1; // a marker already read at the end of a scan's data
    unsigned char bytes[2];
    for (;;) {
        const int64_t position = file.Position();
        if (position < 0 || static_cast<uint64_t>(position) >= kMostJpegBytesRead)
            return false;
        if (marker < 0) {
            if (!file.ReadExactly(bytes, 2) || bytes[0] != kMarkerStart)
                return false;
            marker = bytes[1];
        }
        if (marker == kEndOfImage)
            return scanned;
        // A marker without a length has no place between the frame and the end.
        if (marker == kStartOfImage || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 ||
            marker == kMarkerStart)
            return false;
        if (!file.ReadExactly(bytes, 2))
            return false;
        const int64_t length = (int64_t{bytes[0]} << 8) | bytes[1];
        if (length < 2 || !file.Skip(length - 2))
            return false;
        if (marker != kStartOfScan) {
            marker = -1;
            continue;
        }
        scanned = true;
        const int64_t dataStart = file.Position();
        if (dataStart < 0 || static_cast<uint64_t>(dataStart) >= kMostJpegBytesRead)
            return false;
        uint64_t budget = kMostJpegBytesRead - static_cast<uint64_t>(dataStart);
        marker = ReadScanToMarker(file, budget);
        if (marker < 0)
            return false;
    }
}

// The readers of the kinds beyond JPEG and GIF, in turn, over one file or buffer. Each reads
// from the start and writes to result only when it recognises the file.
template <class Bytes> bool ReadMoreTypes(Bytes& bytes, ProbeResult& result) {
    if (!probe::ReadPng(bytes, result) && !probe::ReadWebp(bytes, result) &&
        !probe::ReadHeif(bytes, result))
        return false;
    result.layout.fileBytes = bytes.Size();
    return true;
}

} // namespace

int32_t ExifOrientation(const unsigned char* segment, size_t size) {
    if (segment == nullptr || size < kExifIdentifierLength + kTiffHeaderLength ||
        std::memcmp(segment, kExifIdentifier, kExifIdentifierLength) != 0)
        return kAsStored;
    const unsigned char* tiffData = segment + kExifIdentifierLength;
    const size_t tiffSize = size - kExifIdentifierLength;
    bool bigEndian = false;
    if (tiffData[0] == 'M' && tiffData[1] == 'M')
        bigEndian = true;
    else if (!(tiffData[0] == 'I' && tiffData[1] == 'I'))
        return kAsStored;
    const TiffBytes tiff(tiffData, tiffSize, bigEndian);
    if (tiff.Read16(2) != kTiffMagic)
        return kAsStored;

    // Only IFD0 is read, so no chain of offsets is followed (a loop of them costs nothing) and
    // the work is bounded by the segment's size.
    const uint64_t ifd = tiff.Read32(4);
    if (!tiff.Holds(ifd, 2))
        return kAsStored;
    const uint64_t entries = tiff.Read16(ifd);
    // An entry count that runs past the block still leaves the entries that lie wholly inside
    // it: browsers read those (and turn the picture by an orientation found there), so the page's
    // box must too. An entry cut short by the block's end, and any after it, are not read.
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t entry = ifd + 2 + i * kIfdEntryLength;
        if (!tiff.Holds(entry, kIfdEntryLength))
            break;
        if (tiff.Read16(entry) != kOrientationTag)
            continue;
        if (tiff.Read16(entry + 2) != kShortType || tiff.Read32(entry + 4) != 1)
            return kAsStored;
        const int32_t value = tiff.Read16(entry + 8);
        return value >= 1 && value <= 8 ? value : kAsStored;
    }
    return kAsStored;
}

bool ChGetImgSize::ReadJpeg(const std::string& path, ProbeResult& result) {
    gifAnimation_.clear();
    ByteFile file(path);
    return file.IsOpen() && WalkJpeg(file, result);
}

bool ChGetImgSize::ReadGif(const std::string& path, ProbeResult& result) {
    ByteFile file(path);
    return file.IsOpen() && WalkGif(file, result);
}

template <class Bytes> bool ChGetImgSize::WalkJpeg(Bytes& file, ProbeResult& result) {
    // Room for a frame header with the most components the layout holds.
    unsigned char bytes[8 + 3 * PictureLayout::kMostJpegComponents];
    if (!file.ReadLastTwo(bytes))
        return false;
    // With more types, a JPEG whose last two bytes are not its end marker (a camera that pads
    // its files, a phone's motion photo with a video appended) is an image when its markers lead
    // on past the frame to a scan and an end marker follows: only then is the rest read.
    const bool endAfterScan = bytes[0] != kMarkerStart || bytes[1] != kEndOfImage;
    if (endAfterScan && !moreTypes_)
        return false;
    if (!file.SeekTo(0) || !file.ReadExactly(bytes, 2) || bytes[0] != kMarkerStart ||
        bytes[1] != kStartOfImage)
        return false;

    // Such a file that proves no image leaves the held type text as it found it, as a file
    // without the end marker always has.
    struct TypeTextKept {
        std::string& text;
        std::string held;
        bool restore;
        ~TypeTextKept() {
            if (restore)
                text = std::move(held);
        }
    } typeText{jpegType_, jpegType_, endAfterScan};
    jpegType_.clear();
    // Only the first Exif segment is read for the orientation, as browsers do.
    bool exifRead = false;
    // A frame header of another kind (lossless, arithmetic) skipped before the one read: the
    // decoder meets that one first, so the sampling read here would not be the one decoded.
    bool otherFrameFirst = false;
    int32_t orientation = kAsStored;
    for (;;) {
        // Every marker is taken to carry a length: a fill byte FF before a marker, or scan data
        // where a marker should be, ends the walk with no.
        if (!file.ReadExactly(bytes, 2) || bytes[0] != kMarkerStart)
            return false;
        const unsigned char marker = bytes[1];

        if (marker == kSof0 || marker == kSof1 || marker == kSof2) {
            // Length (2), sample precision (1), height (2), width (2); in the same read, as much
            // of the components as is there, for the layout.
            const int64_t segmentStart = file.Position();
            const size_t got = file.Read(bytes, sizeof bytes);
            if (got < 7)
                return false;
            if (endAfterScan) {
                const int64_t length = (int64_t{bytes[0]} << 8) | bytes[1];
                if (length < 2 || !file.SeekTo(segmentStart) || !file.Skip(length) ||
                    !FindJpegEndAfterScan(file))
                    return false;
                typeText.restore = false;
            }
            result.height = (int32_t{bytes[3]} << 8) | bytes[4];
            result.width = (int32_t{bytes[5]} << 8) | bytes[6];
            if (marker != kSof0)
                jpegType_ += marker == kSof1 ? '1' : '2';
            result.orientation = orientation;
            result.layout.fileBytes = file.Size();
            if (!otherFrameFirst)
                ReadJpegSampling(bytes, got, result.layout);
            return true;
        }
        otherFrameFirst = otherFrameFirst || IsFrameMarker(marker);

        if (marker == kApp0 || marker == kApp1) {
            // The identifier after the length ("JFIF", "Exif"), up to its NUL and at most 8
            // bytes; then back to the length, to skip the segment like any other.
            const int64_t segmentStart = file.Position();
            if (!file.ReadExactly(bytes, 10))
                return false;
            jpegType_ = TextOf(bytes + 2, 8);
            // The identifier must lie inside the segment (the 8 bytes above may run past a
            // short one into the next).
            const size_t length = (size_t{bytes[0]} << 8) | bytes[1];
            if (marker == kApp1 && !exifRead && length >= 2 + kExifIdentifierLength &&
                std::memcmp(bytes + 2, kExifIdentifier, kExifIdentifierLength) == 0) {
                exifRead = true;
                orientation = ReadExifSegmentOrientation(file, segmentStart + 2, length - 2);
            }
            if (!file.SeekTo(segmentStart))
                return false;
        }

        if (!file.ReadExactly(bytes, 2))
            return false;
        const int64_t length = (int64_t{bytes[0]} << 8) | bytes[1];
        if (length < 2)
            return false;
        // Each turn moves at least 4 bytes on, and a skip past the end leaves nothing to read,
        // so the walk always ends.
        if (!file.Skip(length - 2))
            return false;
    }
}

template <class Bytes> bool ChGetImgSize::WalkGif(Bytes& file, ProbeResult& result) {
    gifAnimation_.clear();

    unsigned char header[10];
    if (!file.ReadExactly(header, sizeof header) || std::memcmp(header, "GIF", 3) != 0)
        return false;
    gifVersion_ = TextOf(header, 6);
    result.width = header[6] + 256 * int32_t{header[7]};
    result.height = header[8] + 256 * int32_t{header[9]};

    if (searchGifAnimation_) {
        unsigned char window[kGifSearchWindow];
        const size_t count = file.Read(window, sizeof window);
        // A signature ending on the last byte read is not looked at.
        for (size_t i = 0; i + kSignatureLength < count; ++i) {
            if (std::memcmp(window + i, kNetscapeSignature, kSignatureLength) == 0 ||
                std::memcmp(window + i, kAnimextsSignature, kSignatureLength) == 0) {
                gifAnimation_ = TextOf(window + i + 3, kIdentifierLength);
                break;
            }
        }
    }

    unsigned char trailer[2];
    if (!file.ReadLastTwo(trailer) || trailer[0] != 0x00 || trailer[1] != 0x3B)
        return false;
    result.layout.fileBytes = file.Size();
    return true;
}

ProbeResult ChGetImgSize::ProbeImageBytes(const unsigned char* data, size_t size) {
    ProbeResult result;
    // Each reader starts from the first byte, as a newly opened file does. The JPEG reader
    // empties gifAnimation before it opens its file, the GIF reader once its file is open:
    // with bytes in memory both happen at the start.
    gifAnimation_.clear();
    ByteBuffer jpeg(data, size);
    if (WalkJpeg(jpeg, result)) {
        result.kind = ImageKind::Jpeg;
    } else {
        ByteBuffer gif(data, size);
        if (WalkGif(gif, result)) {
            result.kind = ImageKind::Gif;
        } else if (moreTypes_) {
            ByteBuffer more(data, size);
            ReadMoreTypes(more, result);
        }
    }
    return WithHeldTexts(std::move(result));
}

ProbeResult ChGetImgSize::WithHeldTexts(ProbeResult result) const {
    result.jpegType = jpegType_;
    result.gifVersion = gifVersion_;
    result.gifAnimation = gifAnimation_;
    return result;
}

ProbeResult ChGetImgSize::GetJpegSize(const std::string& path) {
    ProbeResult result;
    if (ReadJpeg(path, result))
        result.kind = ImageKind::Jpeg;
    return WithHeldTexts(std::move(result));
}

ProbeResult ChGetImgSize::GetGifSize(const std::string& path) {
    ProbeResult result;
    if (ReadGif(path, result))
        result.kind = ImageKind::Gif;
    return WithHeldTexts(std::move(result));
}

ProbeResult ChGetImgSize::ProbeImage(const std::string& path) {
    ProbeResult result;
    if (ReadJpeg(path, result)) {
        result.kind = ImageKind::Jpeg;
    } else if (ReadGif(path, result)) {
        result.kind = ImageKind::Gif;
    } else if (moreTypes_) {
        ByteFile file(path);
        if (file.IsOpen())
            ReadMoreTypes(file, result);
    }
    return WithHeldTexts(std::move(result));
}

ProbeResult ProbeImage(const std::string& path, GifAnimationSearch search, ImageTypes types) {
    return ChGetImgSize(search, types).ProbeImage(path);
}

ProbeResult ProbeImageBytes(const unsigned char* data, size_t size, GifAnimationSearch search,
                            ImageTypes types) {
    return ChGetImgSize(search, types).ProbeImageBytes(data, size);
}

} // namespace image
