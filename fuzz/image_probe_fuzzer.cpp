// Feeds arbitrary bytes to the image header probe. The probe opens a path, so each input is
// written to one temporary file (in /dev/shm when it is there, so runs stay in memory) and
// probed with both the lister's and the copier's probe. Each input is also taken as the TIFF
// block of an Exif segment, so the Exif orientation reader is reached without the fuzzer having
// to find a whole JPEG around it: read from a buffer of exactly its size, and as the APP1
// segment of a JPEG file. Besides crashes and sanitizer reports, it stops on answers that break
// the probe's own rules.
#include "image/probe/image_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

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

// A new temporary file, removed when the run ends.
std::string RemovedAtExit() {
    static std::vector<std::string> files;
    if (files.empty())
        std::atexit([] {
            for (const std::string& file : files)
                unlink(file.c_str());
        });
    files.push_back(TemporaryPath());
    return files.back();
}

const std::string& InputPath() {
    static const std::string path = RemovedAtExit();
    return path;
}

const std::string& ExifJpegPath() {
    static const std::string path = RemovedAtExit();
    return path;
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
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

// The input as the TIFF block after "Exif" 00 00: read on its own from a buffer of exactly its
// size (a read past it is a sanitizer report), and as the APP1 segment of a small JPEG, where
// the probe must read the same orientation and keep its other answers.
void CheckExifReader(const uint8_t* data, size_t size) {
    static const unsigned char kIdentifier[] = {'E', 'x', 'i', 'f', 0, 0};
    const size_t blockSize = std::min<size_t>(sizeof kIdentifier + size, 65533);
    const std::unique_ptr<unsigned char[]> block(new unsigned char[blockSize]);
    std::memcpy(block.get(), kIdentifier, sizeof kIdentifier);
    std::memcpy(block.get() + sizeof kIdentifier, data, blockSize - sizeof kIdentifier);
    const int32_t orientation = image::ExifOrientation(block.get(), blockSize);
    Check(orientation >= 1 && orientation <= 8, "Exif orientation outside 1..8");

    // The raw input alone, too: mostly no Exif identifier, which must answer 1.
    const std::unique_ptr<unsigned char[]> raw(new unsigned char[size]);
    if (size > 0)
        std::memcpy(raw.get(), data, size);
    const int32_t rawOrientation = image::ExifOrientation(raw.get(), size);
    Check(rawOrientation == 1 || (size >= 6 && std::memcmp(data, kIdentifier, 6) == 0),
          "an orientation without the Exif identifier");

    // SOI, APP1 (length, block), a 40x30 frame header, EOI.
    std::string jpeg = "\xFF\xD8\xFF\xE1";
    jpeg += static_cast<char>((blockSize + 2) >> 8);
    jpeg += static_cast<char>((blockSize + 2) & 0xFF);
    jpeg.append(reinterpret_cast<const char*>(block.get()), blockSize);
    jpeg += std::string("\xFF\xC0\x00\x0B\x08\x00\x1E\x00\x28\x01\x01\x11\x00\xFF\xD9", 15);
    if (!WriteBytes(ExifJpegPath(), jpeg.data(), jpeg.size()))
        return;
    const image::ProbeResult probed = image::ProbeImage(ExifJpegPath());
    Check(probed.kind == image::ImageKind::Jpeg && probed.width == 40 && probed.height == 30,
          "an Exif segment changed the probe's answer");
    Check(probed.jpegType == "Exif", "an Exif segment's identifier text changed");
    Check(probed.orientation == orientation, "the probe read another orientation from the file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckExifReader(data, size);
    const std::string& path = InputPath();
    if (!WriteBytes(path, data, size))
        return 0;

    const image::ProbeResult result = image::ProbeImage(path);
    const image::ImageKind kind = result.kind;
    const int32_t width = result.width;
    const int32_t height = result.height;
    Check(WithoutNul(result.jpegType) && WithoutNul(result.gifVersion) &&
              WithoutNul(result.gifAnimation),
          "a text holding a NUL");
    Check(result.jpegType.size() <= 9, "jpegType longer than 8 bytes and a suffix");
    Check(result.gifVersion.size() <= 6, "gifVersion longer than 6 bytes");
    Check(result.orientation >= 1 && result.orientation <= 8, "orientation outside 1..8");
    Check(kind == image::ImageKind::Jpeg || result.orientation == 1, "orientation of no JPEG");
    Check(result.gifAnimation.empty() || result.gifAnimation == "NETSCAPE2.0" ||
              result.gifAnimation == "ANIMEXTS1.0",
          "an animation text that is no identifier searched for");

    const bool endsJpeg = size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
    const bool endsGif = size >= 2 && data[size - 2] == 0x00 && data[size - 1] == 0x3B;
    if (kind == image::ImageKind::Jpeg) {
        Check(endsJpeg && data[0] == 0xFF && data[1] == 0xD8, "JPEG without SOI and EOI");
        Check(width >= 0 && width <= 65535 && height >= 0 && height <= 65535, "JPEG size range");
        Check(result.gifAnimation.empty(), "animation text after a JPEG");
    } else if (kind == image::ImageKind::Gif) {
        Check(size >= 10 && std::memcmp(data, "GIF", 3) == 0 && endsGif, "GIF without its bytes");
        Check(width == data[6] + 256 * data[7] && height == data[8] + 256 * data[9],
              "GIF size is not the logical screen");
    } else {
        Check(!(size >= 10 && std::memcmp(data, "GIF", 3) == 0 && endsGif), "a GIF was missed");
    }

    const image::ProbeResult copier = image::ProbeImage(path, image::GifAnimationSearch::Skip);
    Check(copier.kind == kind, "the copier's probe answered differently");
    Check(copier.gifAnimation.empty(), "the copier's probe searched for animation");
    if (kind != image::ImageKind::NotAnImage)
        Check(copier.width == width && copier.height == height, "the copier's probe size differs");
    Check(copier.orientation == result.orientation, "the copier's probe orientation differs");
    return 0;
}
