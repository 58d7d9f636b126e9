// What the PNG, WebP and HEIF probe fuzz targets share: each feeds its input to one reader
// directly (over a buffer of exactly the input's size, so a read past it is a sanitizer report)
// and to the whole probe asked for more types, from a file and from memory, and stops on an
// answer that breaks the probe's rules.
#pragma once

#include "image/probe/image_probe.h"
#include "image/probe/probe_bytes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace morefuzz {

inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "probe rule broken: %s\n", what);
        std::abort();
    }
}

// One temporary file for the run (in /dev/shm when it is there), removed at exit.
inline const std::string& InputPath() {
    static const std::string path = [] {
        for (const char* folder : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(folder) + "/more-types-fuzz-XXXXXX";
            const int fd = mkstemp(pattern.data());
            if (fd >= 0) {
                close(fd);
                return pattern;
            }
        }
        std::abort();
    }();
    static const bool removed = [] {
        return std::atexit([] { unlink(InputPath().c_str()); }) == 0;
    }();
    (void)removed;
    return path;
}

inline bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

inline bool SameAnswer(const image::ProbeResult& a, const image::ProbeResult& b) {
    return a.kind == b.kind && a.width == b.width && a.height == b.height &&
           a.animated == b.animated && a.orientation == b.orientation && a.jpegType == b.jpegType &&
           a.gifVersion == b.gifVersion && a.gifAnimation == b.gifAnimation;
}

// Runs reader over the input and the whole probe over it; returns the reader's answer (kind
// NotAnImage when it refused) for the target's own checks.
template <class Reader>
image::ProbeResult RunReader(const uint8_t* data, size_t size, Reader reader) {
    // A copy of exactly the input's size, so a read past it is a sanitizer report.
    const std::unique_ptr<unsigned char[]> copy(new unsigned char[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    image::probe::ByteBuffer bytes(copy.get(), size);
    // A refusing reader leaves the result alone.
    image::ProbeResult direct;
    direct.width = -7;
    direct.height = -9;
    direct.animated = true;
    const bool taken = reader(bytes, direct);
    if (!taken) {
        Check(direct.kind == image::ImageKind::NotAnImage && direct.width == -7 &&
                  direct.height == -9 && direct.animated,
              "a reader that refused changed the result");
        direct = image::ProbeResult();
    } else {
        Check(direct.kind >= image::ImageKind::Png && direct.kind <= image::ImageKind::Avif,
              "a reader gave a kind of none of the new types");
        Check(direct.width >= 1 && direct.height >= 1, "a size below 1 pixel");
        Check(direct.orientation == 1, "an orientation for a new kind");
    }

    const image::ProbeResult memory = image::ProbeImageBytes(
        copy.get(), size, image::GifAnimationSearch::Search, image::ImageTypes::More);
    // The JPEG and GIF readers come first; what they refuse gets the reader's answer whenever
    // the reader takes it.
    if (taken && memory.kind != image::ImageKind::Jpeg && memory.kind != image::ImageKind::Gif)
        Check(memory.kind == direct.kind && memory.width == direct.width &&
                  memory.height == direct.height && memory.animated == direct.animated,
              "the probe answered otherwise than the reader");
    // The texts of a new kind are the ones the GIF reader left: an animation text only when the
    // file starts as a GIF does.
    if (memory.kind >= image::ImageKind::Png)
        Check(memory.gifAnimation.empty() || (size >= 3 && std::memcmp(data, "GIF", 3) == 0),
              "an animation text for a new kind");
    const image::ProbeResult plain = image::ProbeImageBytes(copy.get(), size);
    Check(plain.kind <= image::ImageKind::Gif && !plain.animated,
          "the default probe took a new kind");
    if (memory.kind <= image::ImageKind::Gif)
        Check(SameAnswer(memory, plain), "more types changed a JPEG or GIF answer");

    if (WriteBytes(InputPath(), data, size)) {
        const image::ProbeResult file = image::ProbeImage(
            InputPath(), image::GifAnimationSearch::Search, image::ImageTypes::More);
        Check(SameAnswer(file, memory), "the file and memory answers differ");
    }
    return direct;
}

} // namespace morefuzz
