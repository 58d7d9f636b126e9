// Feeds arbitrary bytes to the image header probe. The probe opens a path, so each input is
// written to one temporary file (in /dev/shm when it is there, so runs stay in memory) and
// probed with both the lister's and the copier's probe. Besides crashes and sanitizer reports,
// it stops on answers that break the probe's own rules.
#include "shared/image_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string TemporaryPath() {
    for (const char* folder : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(folder) + "/image-probe-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            close(fd);
            return pattern;
        }
    }
    std::abort();
}

const std::string& InputPath() {
    static const std::string path = [] {
        std::string made = TemporaryPath();
        static std::string removeAtExit;
        removeAtExit = made;
        std::atexit([] { unlink(removeAtExit.c_str()); });
        return made;
    }();
    return path;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "probe rule broken: %s\n", what);
        std::abort();
    }
}

// The texts are read up to their first NUL, so none holds one.
bool WithoutNul(const std::string& text) {
    return text.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return 0;

    const shared::ProbeResult result = shared::ProbeImage(path);
    const shared::ImageKind kind = result.kind;
    const int32_t width = result.width;
    const int32_t height = result.height;
    Check(WithoutNul(result.jpegType) && WithoutNul(result.gifVersion) &&
              WithoutNul(result.gifAnimation),
          "a text holding a NUL");
    Check(result.jpegType.size() <= 9, "jpegType longer than 8 bytes and a suffix");
    Check(result.gifVersion.size() <= 6, "gifVersion longer than 6 bytes");
    Check(result.gifAnimation.empty() || result.gifAnimation == "NETSCAPE2.0" ||
              result.gifAnimation == "ANIMEXTS1.0",
          "an animation text that is no identifier searched for");

    const bool endsJpeg = size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
    const bool endsGif = size >= 2 && data[size - 2] == 0x00 && data[size - 1] == 0x3B;
    if (kind == shared::JpegImage) {
        Check(endsJpeg && data[0] == 0xFF && data[1] == 0xD8, "JPEG without SOI and EOI");
        Check(width >= 0 && width <= 65535 && height >= 0 && height <= 65535, "JPEG size range");
        Check(result.gifAnimation.empty(), "animation text after a JPEG");
    } else if (kind == shared::GifImage) {
        Check(size >= 10 && std::memcmp(data, "GIF", 3) == 0 && endsGif, "GIF without its bytes");
        Check(width == data[6] + 256 * data[7] && height == data[8] + 256 * data[9],
              "GIF size is not the logical screen");
    } else {
        Check(!(size >= 10 && std::memcmp(data, "GIF", 3) == 0 && endsGif), "a GIF was missed");
    }

    const shared::ProbeResult copier = shared::ProbeImage(path, shared::GifAnimationSearch::Skip);
    Check(copier.kind == kind, "the copier's probe answered differently");
    Check(copier.gifAnimation.empty(), "the copier's probe searched for animation");
    if (kind != shared::NotAnImage)
        Check(copier.width == width && copier.height == height, "the copier's probe size differs");
    return 0;
}
