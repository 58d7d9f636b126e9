// Feeds arbitrary bytes to the HEIF (HEIC, AVIF) reader of the image probe, on its own and
// through the probe asked for more types (see more_types_fuzz.h). A file it takes must start
// with an ftyp box and be a HEIC or AVIF picture, never animated.
#include "fuzz/more_types_fuzz.h"
#include "image/probe/heif_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const image::ProbeResult heif = morefuzz::RunReader(
        data, size, [](image::probe::ByteBuffer& bytes, image::ProbeResult& result) {
            return image::probe::ReadHeif(bytes, result);
        });
    if (heif.kind == image::ImageKind::NotAnImage)
        return 0;
    morefuzz::Check(heif.kind == image::ImageKind::Heic || heif.kind == image::ImageKind::Avif,
                    "the HEIF reader gave another kind");
    morefuzz::Check(size >= 8 && std::memcmp(data + 4, "ftyp", 4) == 0,
                    "a HEIF file that does not start with ftyp");
    morefuzz::Check(!heif.animated, "an animated HEIF picture");
    return 0;
}
