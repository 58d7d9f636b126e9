// The hostile image files of the fixtures (each small, each claiming or asking far more work than
// its size), for the tests that run both command lines over a folder of them: which of them
// ondrel-cli lists (the probe takes it as an image) and so names as a reduced image not made.
#pragma once

#include <string>
#include <vector>

namespace hostiletest {

struct HostileFile {
    const char* name; // in tests/lister/fixtures
    const char* why;
    bool listed; // the probe takes it, so it stands on the page
};

inline const std::vector<HostileFile>& HostileFiles() {
    static const std::vector<HostileFile> files = {
        // Made by make_heif_extent_fixtures.py.
        {"avif-extents-adding-up-past-the-file.avif", "extents longer than the file", true},
        {"heic-extents-adding-up-past-the-file.heic", "extents longer than the file", true},
        {"avif-1000-extents-of-length-0-in-fields-of-size-0.avif",
         "1000 extents, each the whole file at no byte's cost", true},
        {"heic-1000-extents-of-length-0-in-fields-of-size-0.heic",
         "1000 extents, each the whole file at no byte's cost", true},
        {"avif-4000-items-of-16-whole-file-extents.avif", "4000 items of whole-file extents", true},
        // Made by heif_edit.py (make_more_type_fixtures.sh): the probe refuses it already.
        {"avif-grid-first-tile-an-overlay.avif", "a grid tile that is an overlay", false},
        // Made by make_hostile_fixtures.py.
        {"png-interlaced-grey16-8192x8192-zeros.png", "an interlaced 16-bit 8192x8192 PNG of zeros",
         true},
        {"png-grey-16384x4096-zeros.png", "a 16384x4096 PNG of zeros", true},
        {"gif-65535x1024-one-colour.gif", "a 65535x1024 GIF", true},
        {"webp-animated-1x1-frame-on-16383x16383-canvas.webp", "a 16383x16383 WebP canvas", true},
    };
    return files;
}

// Where the fixtures lie, from the folder of either program's tests.
inline std::string HostileFilePath(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/../lister/fixtures/" + name;
}

} // namespace hostiletest
