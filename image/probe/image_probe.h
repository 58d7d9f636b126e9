// Recognises JPEG and GIF files by their bytes and reads their pixel size from the headers,
// without decoding the picture; asked for more types, PNG, WebP, HEIC and AVIF files too. Every
// file either program meets goes through ProbeImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace image {

// What the probe recognised a file as. Each kind keeps its number for good: the number is what
// `ondrel-cli probe` prints, and every place that shows or stores a kind goes through
// ImageKindNumber.
enum class ImageKind : int32_t {
    NotAnImage = 0,
    Jpeg = 1,
    Gif = 2,
    Png = 3,
    Webp = 4,
    Heic = 5,
    Avif = 6
};

// The kind's number: 0 not an image, 1 JPEG, 2 GIF, 3 PNG, 4 WebP, 5 HEIC, 6 AVIF.
constexpr int32_t ImageKindNumber(ImageKind kind) {
    return static_cast<int32_t>(kind);
}

// The kind a stored number names, or nothing when the number names none (a damaged file).
constexpr std::optional<ImageKind> ImageKindFromNumber(int32_t number) {
    if (number < ImageKindNumber(ImageKind::NotAnImage) || number > ImageKindNumber(ImageKind::Avif))
        return std::nullopt;
    return static_cast<ImageKind>(number);
}

// Which kinds a probe recognises: JPEG and GIF only (as always), or those and PNG, WebP, HEIC,
// AVIF.
enum class ImageTypes : bool { JpegAndGif = false, More = true };

// The largest colour subsampling of the coded pictures in a HEIF file (each codec configuration,
// hvcC or av1C, of any item): what a decode holds per pixel follows it.
enum class HeifChroma : uint8_t { Subsampled420, Subsampled422, Full444 };

// What the probe read of a picture's layout for the steps after it (the memory a decode holds),
// so that none of them opens the source again. A part the probe could not read keeps its
// cautious default: the one that costs the most.
struct PictureLayout {
    // The file's size in bytes (the data a WebP or HEIF decode holds whole).
    uint64_t fileBytes = 0;
    // JPEG: the frame's components with their horizontal and vertical sampling factors (1 to 4
    // each), as the frame header the size came from gives them; 0 components when they were not
    // read (a frame header of another kind came first, or more than kMostJpegComponents).
    static constexpr int kMostJpegComponents = 4;
    int32_t jpegComponents = 0;
    uint8_t jpegHorizontal[kMostJpegComponents] = {};
    uint8_t jpegVertical[kMostJpegComponents] = {};
    // PNG: the picture is stored interlaced (Adam7).
    bool pngInterlaced = true;
    // WebP: the picture has an alpha channel; it is coded lossless (VP8L), or an animation (whose
    // frames may be either).
    bool webpAlpha = true;
    bool webpLossless = true;
    // HEIC and AVIF.
    HeifChroma heifChroma = HeifChroma::Full444;
};

// What one probe gives back. The texts are 8-bit bytes copied from the file, up to their first
// NUL: jpegType is the identifier of the last APP0/APP1 segment ("JFIF", "Exif") with "1" or "2"
// after it for an SOF1 or SOF2 frame, gifVersion the file's first six bytes ("GIF89a"),
// gifAnimation the identifier of its first animation extension ("NETSCAPE2.0", "ANIMEXTS1.0").
struct ProbeResult {
    ImageKind kind = ImageKind::NotAnImage;
    // Set for every kind of image: for a PNG, WebP, HEIC or AVIF the size as shown (a HEIC or
    // AVIF after its clean aperture and rotation). For NotAnImage they are 0, or the logical
    // screen size of a file whose GIF header was read before it failed the trailer test.
    int32_t width = 0;
    int32_t height = 0;
    std::string jpegType;
    std::string gifVersion;
    std::string gifAnimation;
    // The Exif orientation of a JPEG (1 to 8): how the stored pixels are to be turned or
    // mirrored to show the picture the right way up, as browsers do. 1 (as stored) for a GIF,
    // for a JPEG without a readable Orientation tag, for a value outside 1..8, for a file
    // that is no image and for the other kinds (a HEIC or AVIF is shown upright by its own
    // properties; an Exif orientation in a PNG or WebP is not applied, as browsers differ).
    int32_t orientation = 1;
    // An animated PNG (an acTL chunk before the first IDAT) or an animated WebP (the VP8X
    // animation flag). Never set for a GIF (its animation shows in gifAnimation) or a still image.
    bool animated = false;
    // Set with the kind (left at its defaults for NotAnImage).
    PictureLayout layout;
};

// Whether the GIF reader looks for an animation extension. The copier never shows the texts,
// so it leaves the search out.
enum class GifAnimationSearch : bool { Skip = false, Search = true };

// A probe that keeps its three texts from one file to the next, for a caller that shows them
// for every file it probes, images or not (`ondrel-cli probe`). Each reader rewrites only some
// texts: the JPEG reader empties gifAnimation first thing and rewrites jpegType only for a file
// that starts with FF D8 and ends with FF D9 (with more types also for one that does not end so
// but proves a JPEG by the rule of GetJpegSize); the GIF reader empties gifAnimation once the file
// is open and rewrites gifVersion once the 10-byte header has been read. The texts of a result
// are the ones held after the call, so a text the file did not rewrite is the previous file's.
// For a JPEG, jpegType and gifAnimation are always this file's; for a GIF, gifVersion and
// gifAnimation are. The readers of the other kinds write no text: a PNG, WebP, HEIC or AVIF
// file keeps the texts the JPEG and GIF readers left (gifAnimation empty).
class ChGetImgSize {
public:
    explicit ChGetImgSize(GifAnimationSearch search = GifAnimationSearch::Search,
                          ImageTypes types = ImageTypes::JpegAndGif)
        : searchGifAnimation_(search == GifAnimationSearch::Search),
          moreTypes_(types == ImageTypes::More) {}

    // Kind Jpeg when the file is a JPEG whose frame header was found, else NotAnImage. A
    // JPEG is a file that starts with FF D8 and ends with FF D9; with more types also one whose
    // last two bytes are something else (padding, an appended video) when its markers lead past
    // the frame header to a scan and an end marker FF D9 follows the scans (read only for such a
    // file, and never past its first GiB). Its size is the frame's.
    ProbeResult GetJpegSize(const std::string& path);
    // Kind Gif when the file is a GIF (signature at the start, 00 3B at the end), else
    // NotAnImage.
    ProbeResult GetGifSize(const std::string& path);
    // The JPEG reader first, then the GIF reader when the file is no JPEG; with more types,
    // then the PNG, WebP and HEIF (HEIC, AVIF) readers.
    ProbeResult ProbeImage(const std::string& path);
    // ProbeImage over the whole contents of a file already read into memory: the readers look
    // at the same bytes at the same places (the first ones, the last two, each marker) and give
    // the same answers and texts as for a file holding exactly these bytes.
    ProbeResult ProbeImageBytes(const unsigned char* data, size_t size);

private:
    bool ReadJpeg(const std::string& path, ProbeResult& result);
    bool ReadGif(const std::string& path, ProbeResult& result);
    // The readers proper, over an open file or bytes in memory.
    template <class Bytes> bool WalkJpeg(Bytes& file, ProbeResult& result);
    template <class Bytes> bool WalkGif(Bytes& file, ProbeResult& result);
    // The result with the texts as they are held now.
    ProbeResult WithHeldTexts(ProbeResult result) const;

    bool searchGifAnimation_;
    bool moreTypes_;
    std::string jpegType_;
    std::string gifVersion_;
    std::string gifAnimation_;
};

// The Orientation tag (0x0112) of IFD0 in the bytes of an APP1 segment that follow its length
// field: "Exif" 00 00, then the TIFF header in either byte order and IFD0. Only the first
// Orientation entry of IFD0 counts (type SHORT, count 1); no other IFD is followed. Reads
// nothing outside the `size` bytes given: of IFD0's entries, those that lie wholly inside them
// are read whatever the entry count claims, as browsers read them. 1 when the bytes are no Exif
// block, when no such Orientation entry lies inside them, and when the value lies outside 1..8.
int32_t ExifOrientation(const unsigned char* segment, size_t size);

// One file on its own, as a probe that has seen no file before: a text the file did not set is
// empty. The list job and the copier use this; what they read of a result never depends on the
// files probed before it.
ProbeResult ProbeImage(const std::string& path,
                       GifAnimationSearch search = GifAnimationSearch::Search,
                       ImageTypes types = ImageTypes::JpegAndGif);
// The same for a whole file's contents held in memory (the copier reads small files once and
// answers every test from those bytes).
ProbeResult ProbeImageBytes(const unsigned char* data, size_t size,
                            GifAnimationSearch search = GifAnimationSearch::Search,
                            ImageTypes types = ImageTypes::JpegAndGif);

} // namespace image
