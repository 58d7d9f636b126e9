#include "image/codec/webp_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

#include "image/codec/colour_profile.h"
#include "image/codec/decode_limits.h"
#include "image/codec/over_white.h"
#include "image/codec/source_file.h"

namespace image {

namespace {

// Bytes read from a file at a time (at least; more as the file turns out larger).
constexpr std::size_t kReadStep = 64 * 1024;
// Bytes given to libwebp between two abort checks.
constexpr std::size_t kDecodeStep = 8 * 1024;
// libwebp's row caches and tables, per pixel of the width.
constexpr uint64_t kRowBytesPerPixel = 64;

// The source's bytes: all of them for data in memory; for a file, those read so far, with more
// read on request.
class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit Bytes(std::FILE* file) : file_(file) {}

    const uint8_t* Data() const { return file_ != nullptr ? buffer_.data() : data_; }
    std::size_t Size() const { return file_ != nullptr ? buffer_.size() : size_; }
    // Reads on, as much again as is held (at least kReadStep). False when nothing more could be
    // read: the end of the data, a read error, or more data than a picture may hold.
    bool ReadMore() {
        if (file_ == nullptr || atEnd_)
            return false;
        const std::size_t held = buffer_.size();
        const std::size_t more = std::max(kReadStep, held);
        if (held + more > kMaxPictureMemory)
            return false;
        buffer_.resize(held + more);
        const std::size_t got = std::fread(buffer_.data() + held, 1, more, file_);
        buffer_.resize(held + got);
        atEnd_ = got < more;
        return got > 0;
    }

private:
    std::FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<uint8_t> buffer_;
    bool atEnd_ = false;
};

struct DecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};
struct OutputDeleter {
    void operator()(WebPDecBuffer* output) const { WebPFreeDecBuffer(output); }
};
struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// What a decode holds at once: the data, the picture libwebp decodes into, a lossless picture's
// whole ARGB copy (kept for its back references) or a lossy one's alpha plane, and the rows.
uint64_t DecodeMemory(uint64_t width, uint64_t height, ScaledSize scaled, bool alpha, bool lossless,
                      uint64_t dataBytes) {
    const uint64_t output = uint64_t(scaled.width) * uint64_t(scaled.height) * (alpha ? 4 : 3);
    const uint64_t kept = lossless ? width * height * 4 : alpha ? width * height : 0;
    return dataBytes + output + kept + width * kRowBytesPerPixel;
}

// The canvas a frame is drawn on and where the frame lies on it, both at the size decoded (a
// frame is scaled while decoded only when it is the whole canvas).
struct Placement {
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    int32_t left = 0;
    int32_t top = 0;
};

// The frame's bitstream: `length` bytes from `offset` in `bytes`, or all of them from `offset`
// as far as the file goes when `grows` (a still picture read from a file).
struct Stream {
    Bytes* bytes = nullptr;
    std::size_t offset = 0;
    std::size_t length = 0;
    bool grows = false;

    std::size_t Available() const { return grows ? bytes->Size() - offset : length; }
};

// Decodes one frame's bitstream (a still picture, or an animation's first frame) and draws the
// canvas it shows on.
bool DrawFrame(Stream stream, const Placement& frame, ScaledSize stored, ScaledSize decoded,
               bool alpha, ColourTransform* colours, RgbImage& target, DecodeWatch& watch) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    if (decoded.width != stored.width || decoded.height != stored.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = decoded.width;
        config.options.scaled_height = decoded.height;
    }
    // The picture is decoded into config.output, which libwebp allocates and the decoder does not
    // own: freed after the decoder.
    const std::unique_ptr<WebPDecBuffer, OutputDeleter> output(&config.output);
    const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        return false;

    // The canvas row: white where the frame does not cover it.
    std::vector<uint8_t> row(static_cast<std::size_t>(frame.canvasWidth) * 3, 255);
    Resampler resampler(frame.canvasWidth, frame.canvasHeight, target);
    for (int32_t y = 0; y < frame.canvasHeight; ++y)
        if (y < frame.top || y >= frame.top + decoded.height)
            resampler.AddRow(y, row.data());

    uint8_t* const covered = row.data() + static_cast<std::size_t>(frame.left) * 3;
    const auto decodedWidth = static_cast<std::size_t>(decoded.width);
    std::size_t given = 0;
    int32_t rowsDone = 0;
    for (;;) {
        if (watch.AbortNow())
            return false;
        if (given == stream.Available() && !(stream.grows && stream.bytes->ReadMore()))
            return false; // the data ends before the picture
        given = std::min(stream.Available(), given + kDecodeStep);
        const VP8StatusCode status =
            WebPIUpdate(decoder.get(), stream.bytes->Data() + stream.offset, given);
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
            return false;
        int lastY = 0, width = 0, height = 0, stride = 0;
        const uint8_t* pixels = WebPIDecGetRGB(decoder.get(), &lastY, &width, &height, &stride);
        if (pixels != nullptr) {
            if (width != decoded.width || height != decoded.height || lastY > height)
                return false;
            watch.work.pictureBytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
            for (; rowsDone < lastY; ++rowsDone) {
                const uint8_t* source = pixels + static_cast<std::size_t>(rowsDone) * stride;
                if (alpha)
                    PremultipliedRgbaOverWhite(source, covered, decodedWidth);
                else
                    std::memcpy(covered, source, decodedWidth * 3);
                if (colours != nullptr)
                    std::memcpy(covered, colours->Apply(covered, decodedWidth), decodedWidth * 3);
                resampler.AddRow(frame.top + rowsDone, row.data());
                watch.work.pixelsDecoded += decodedWidth;
            }
        }
        if (status == VP8_STATUS_OK)
            break;
    }
    if (rowsDone != decoded.height)
        return false;
    resampler.Finish();
    return true;
}

// The ICC profile of an extended-format file whose header says it has one: its ICCP chunk,
// which comes before any picture data, read on as far as it needs. Empty when there is none or
// it cannot be read whole (the picture is then drawn as it always was).
std::vector<uint8_t> ReadProfile(Bytes& bytes, DecodeWatch& watch) {
    for (;;) {
        if (watch.AbortNow())
            return {};
        WebPData data{bytes.Data(), bytes.Size()};
        WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
        const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
        if (state == WEBP_DEMUX_PARSE_ERROR)
            return {};
        if (demux) {
            if ((WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) == 0)
                return {};
            WebPChunkIterator chunk;
            if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
                std::vector<uint8_t> profile(chunk.chunk.bytes,
                                             chunk.chunk.bytes + chunk.chunk.size);
                WebPDemuxReleaseChunkIterator(&chunk);
                return profile;
            }
        }
        if (state == WEBP_DEMUX_DONE || !bytes.ReadMore())
            return {};
    }
}

// The first frame of an animation, once the data holds all of it, on a canvas the features
// read.
bool DrawFirstFrame(Bytes& bytes, const WebPBitstreamFeatures& canvas, ColourTransform* colours,
                    RgbImage& target, DecodeWatch& watch, uint64_t dataBytes) {
    for (;;) {
        if (watch.AbortNow())
            return false;
        WebPData data{bytes.Data(), bytes.Size()};
        WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
        const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
        if (state == WEBP_DEMUX_PARSE_ERROR)
            return false;
        WebPIterator frame;
        if (demux && WebPDemuxGetFrame(demux.get(), 1, &frame)) {
            const bool complete = frame.complete != 0;
            const int32_t canvasWidth =
                static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
            const int32_t canvasHeight =
                static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
            const int32_t left = frame.x_offset, top = frame.y_offset;
            const ScaledSize stored{frame.width, frame.height};
            Stream stream;
            stream.bytes = &bytes;
            stream.offset = static_cast<std::size_t>(frame.fragment.bytes - bytes.Data());
            stream.length = frame.fragment.size;
            WebPDemuxReleaseIterator(&frame);
            if (complete) {
                if (canvasWidth != canvas.width || canvasHeight != canvas.height || left < 0 ||
                    top < 0 || stored.width <= 0 || stored.height <= 0 ||
                    left + stored.width > canvasWidth || top + stored.height > canvasHeight)
                    return false;
                WebPBitstreamFeatures features;
                if (WebPGetFeatures(bytes.Data() + stream.offset, stream.length, &features) !=
                        VP8_STATUS_OK ||
                    features.width != stored.width || features.height != stored.height)
                    return false;
                // Only a frame that is the whole canvas is scaled while decoded: scaling a part
                // would move its edges off the canvas's grid.
                const bool whole = stored.width == canvasWidth && stored.height == canvasHeight;
                const ScaledSize decoded =
                    whole ? WebpDecodeSize(stored.width, stored.height, target.width, target.height)
                          : stored;
                if (DecodeMemory(uint64_t(stored.width), uint64_t(stored.height), decoded,
                                 features.has_alpha != 0, features.format == 2,
                                 dataBytes) > kMaxPictureMemory)
                    return false;
                const Placement place = whole ? Placement{decoded.width, decoded.height, 0, 0}
                                              : Placement{canvasWidth, canvasHeight, left, top};
                return DrawFrame(stream, place, stored, decoded, features.has_alpha != 0, colours,
                                 target, watch);
            }
        }
        if (state == WEBP_DEMUX_DONE || !bytes.ReadMore())
            return false; // all the data is there, and no whole first frame
    }
}

bool DrawWebp(Bytes& bytes, uint64_t dataBytes, RgbImage& target, DecodeWatch& watch,
              int32_t expectedWidth, int32_t expectedHeight) {
    if (target.Empty())
        return false;
    WebPBitstreamFeatures features;
    for (;;) {
        const VP8StatusCode status = bytes.Size() == 0
                                         ? VP8_STATUS_NOT_ENOUGH_DATA
                                         : WebPGetFeatures(bytes.Data(), bytes.Size(), &features);
        if (status == VP8_STATUS_OK)
            break;
        if (status != VP8_STATUS_NOT_ENOUGH_DATA || !bytes.ReadMore())
            return false;
    }
    const uint64_t pixels =
        uint64_t(std::max(features.width, 0)) * uint64_t(std::max(features.height, 0));
    // The picture (an animation's canvas, which its first frame may leave all but empty) is
    // decoded or drawn whole at its stored size, whatever it is scaled to: its pixels are bounded
    // by the file's size.
    if (pixels == 0 || pixels > kMaxSourcePixels || pixels > PixelsDrawnBudget(dataBytes))
        return false;
    if (expectedWidth > 0 && (features.width != expectedWidth || features.height != expectedHeight))
        return false;
    const std::unique_ptr<ColourTransform> colours =
        ColourTransform::ToSrgb(ReadProfile(bytes, watch), SourceColours::Rgb);
    if (features.has_animation)
        return DrawFirstFrame(bytes, features, colours.get(), target, watch, dataBytes);

    const ScaledSize decoded =
        WebpDecodeSize(features.width, features.height, target.width, target.height);
    if (DecodeMemory(uint64_t(features.width), uint64_t(features.height), decoded,
                     features.has_alpha != 0, features.format == 2, dataBytes) > kMaxPictureMemory)
        return false;
    Stream stream;
    stream.bytes = &bytes;
    stream.grows = true;
    return DrawFrame(stream, Placement{decoded.width, decoded.height, 0, 0},
                     ScaledSize{features.width, features.height}, decoded, features.has_alpha != 0,
                     colours.get(), target, watch);
}

} // namespace

ScaledSize WebpDecodeSize(int32_t width, int32_t height, int32_t targetWidth,
                          int32_t targetHeight) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return {width, height};
    const int32_t factor = std::min(width / (2 * targetWidth), height / (2 * targetHeight));
    if (factor <= 1)
        return {width, height};
    return {(width + factor - 1) / factor, (height + factor - 1) / factor};
}

bool DrawWebpFile(const std::string& path, RgbImage& target, DecodeWatch& watch,
                  int32_t expectedWidth, int32_t expectedHeight) {
    const image::SourceFile source(path);
    if (source.File() == nullptr)
        return false;
    Bytes bytes(source.File());
    return DrawWebp(bytes, source.Size(), target, watch, expectedWidth, expectedHeight);
}

bool DrawWebpData(const uint8_t* data, std::size_t size, RgbImage& target, DecodeWatch& watch) {
    Bytes bytes(data, size);
    return DrawWebp(bytes, size, target, watch, 0, 0);
}

uint64_t WebpDecodeMemory(const ProbeResult& probe, int64_t targetWidth, int64_t targetHeight) {
    const int32_t width = std::max(probe.width, 0);
    const int32_t height = std::max(probe.height, 0);
    const auto side = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kMaxSourceSide));
    };
    const ScaledSize decoded =
        probe.animated ? ScaledSize{width, height}
                       : WebpDecodeSize(width, height, side(targetWidth), side(targetHeight));
    return DecodeMemory(static_cast<uint64_t>(width), static_cast<uint64_t>(height), decoded,
                        probe.layout.webpAlpha || probe.animated, probe.layout.webpLossless,
                        probe.layout.fileBytes);
}

} // namespace image
