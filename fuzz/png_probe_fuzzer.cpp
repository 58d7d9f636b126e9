// Feeds arbitrary bytes to the PNG reader of the image probe, on its own and through the probe
// asked for more types (see more_types_fuzz.h). A PNG it takes must carry the signature, the
// size of its IHDR chunk and the closing IEND chunk.
#include "fuzz/more_types_fuzz.h"
#include "image/probe/png_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const image::ProbeResult png = morefuzz::RunReader(
        data, size, [](image::probe::ByteBuffer& bytes, image::ProbeResult& result) {
            return image::probe::ReadPng(bytes, result);
        });
    if (png.kind == image::ImageKind::NotAnImage)
        return 0;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    morefuzz::Check(png.kind == image::ImageKind::Png, "the PNG reader gave another kind");
    morefuzz::Check(size >= 57 && std::memcmp(data, kSignature, 8) == 0 &&
                        std::memcmp(data + 12, "IHDR", 4) == 0 &&
                        std::memcmp(data + size - 12, kIend, 12) == 0,
                    "a PNG without its signature, IHDR or IEND");
    morefuzz::Check(png.width == static_cast<int32_t>(image::probe::BigEndian32(data + 16)) &&
                        png.height == static_cast<int32_t>(image::probe::BigEndian32(data + 20)),
                    "the PNG size is not the one in IHDR");
    return 0;
}
