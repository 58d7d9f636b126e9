// The fixture folder tests/shared/fixtures/six_kinds (made by make-six-kind-fixtures.sh): one
// small picture of every kind the probe tells apart, each of its own pixel size, for the tests
// that list or copy a folder mixing them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace testsupport {

struct KindFixture {
    const char* name;
    int kind;  // the probe's ImageKind with every kind recognised
    int width; // as displayed
    int height;
    const char* type; // the caption's type text with ImageInfo
    bool animated;
};

// Sorted as a folder listing sorts them.
inline const std::vector<KindFixture>& SixKindFixtures() {
    static const std::vector<KindFixture> files = {
        {"avif-24x32.avif", 6, 24, 32, "AVIF", false},
        {"gif-72x54.gif", 2, 72, 54, "GIF89a", false},
        {"heic-40x30.heic", 5, 40, 30, "HEIC", false},
        {"jpeg-80x60.jpg", 1, 80, 60, "JFIF", false},
        {"png-64x48.png", 3, 64, 48, "PNG", false},
        {"webp-56x42.webp", 4, 56, 42, "WebP", false},
        {"webp-animated-36x48.webp", 4, 36, 48, "WebP", true},
    };
    return files;
}

inline std::string SixKindPath(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/../shared/fixtures/six_kinds/" + name;
}

// Writes the fixtures into `folder`: all of them, or only the JPEG and the GIF (what an older
// collection holds, the files that are images whatever the setting).
inline void PutSixKinds(const std::string& folder, bool jpegAndGifOnly = false) {
    for (const KindFixture& file : SixKindFixtures())
        if (!jpegAndGifOnly || file.kind <= 2)
            WriteFile(folder + "/" + file.name, ReadFile(SixKindPath(file.name)));
}

} // namespace testsupport
