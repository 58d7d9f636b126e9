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

bool Terminated(const char (&text)[20]) {
    return std::memchr(text, '\0', sizeof text) != nullptr;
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

    shared::ChGetImgSize probe;
    int32_t width = -1, height = -1;
    const shared::ImageKind kind = probe.ProbeImage(path, width, height);
    Check(Terminated(probe.JpegType) && Terminated(probe.GifVersion) &&
              Terminated(probe.GifAnimation),
          "a text without its NUL");
    Check(std::strlen(probe.JpegType) <= 9, "JpegType longer than 8 bytes and a suffix");

    const bool endsJpeg = size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
    const bool endsGif = size >= 2 && data[size - 2] == 0x00 && data[size - 1] == 0x3B;
    if (kind == shared::JpegImage) {
        Check(endsJpeg && data[0] == 0xFF && data[1] == 0xD8, "JPEG without SOI and EOI");
        Check(width >= 0 && width <= 65535 && height >= 0 && height <= 65535, "JPEG size range");
        Check(probe.GifAnimation[0] == '\0', "animation text after a JPEG");
    } else if (kind == shared::GifImage) {
        Check(size >= 10 && std::memcmp(data, "GIF", 3) == 0 && endsGif, "GIF without its bytes");
        Check(width == data[6] + 256 * data[7] && height == data[8] + 256 * data[9],
              "GIF size is not the logical screen");
    } else {
        Check(!(size >= 10 && std::memcmp(data, "GIF", 3) == 0 && endsGif), "a GIF was missed");
    }

    shared::ChGetImgSize copierProbe(false);
    int32_t copierWidth = -1, copierHeight = -1;
    Check(copierProbe.ProbeImage(path, copierWidth, copierHeight) == kind,
          "the copier's probe answered differently");
    Check(copierProbe.GifAnimation[0] == '\0', "the copier's probe searched for animation");
    if (kind != shared::NotAnImage)
        Check(copierWidth == width && copierHeight == height, "the copier's probe size differs");
    return 0;
}
