// Feeds arbitrary bytes to the WebP reader of the image probe, on its own and through the probe
// asked for more types (see more_types_fuzz.h). A WebP it takes must be one RIFF chunk that
// ends with the file, with sides of 1 to 2^24 pixels, animated only by the VP8X flag.
#include "fuzz/more_types_fuzz.h"
#include "image/probe/webp_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const image::ProbeResult webp = morefuzz::RunReader(
        data, size, [](image::probe::ByteBuffer& bytes, image::ProbeResult& result) {
            return image::probe::ReadWebp(bytes, result);
        });
    if (webp.kind == image::ImageKind::NotAnImage)
        return 0;
    morefuzz::Check(webp.kind == image::ImageKind::Webp, "the WebP reader gave another kind");
    morefuzz::Check(size >= 30 && std::memcmp(data, "RIFF", 4) == 0 &&
                        std::memcmp(data + 8, "WEBP", 4) == 0 &&
                        image::probe::LittleEndian32(data + 4) + uint64_t{8} == size,
                    "a WebP whose RIFF chunk does not fill the file");
    morefuzz::Check(webp.width <= (1 << 24) && webp.height <= (1 << 24) &&
                        uint64_t(webp.width) * uint64_t(webp.height) <= 0xFFFFFFFFU,
                    "a WebP larger than its format allows");
    const bool extended = std::memcmp(data + 12, "VP8X", 4) == 0;
    morefuzz::Check(webp.animated == (extended && (data[20] & 0x02) != 0),
                    "animated without the VP8X animation flag, or not with it");
    return 0;
}
