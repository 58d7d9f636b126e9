/*
 * Collects the paths of the regular files under a folder, sorts them, then takes each through a
 * header probe, its CRC-32, the look-up in the list and the store, and last the decode, so that a
 * picture is decoded only when its fingerprint will be used. A file that passes them all is added
 * to the store; one that is no image shows only in the total.
 */
#include "copier/core/look_alike_rebuild.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "image/codec/fingerprint.h"
#include "image/probe/image_probe.h"

namespace copier {

RebuildCounts RebuildLookAlikes(const CopyList& list, const std::string& dest, const ChCRC32& crc,
                                LookAlikeStore& store, const std::function<bool()>& aborted) {
    namespace fs = std::filesystem;
    RebuildCounts counts;
    // Sorted, so that the file's order (and which of two equal copies is named) does not depend
    // on the order the file system lists them in.
    std::vector<std::string> files;
    std::error_code error;
    fs::recursive_directory_iterator walk(dest, fs::directory_options::skip_permission_denied,
                                          error);
    if (error) {
        ++counts.unreadable;
        return counts;
    }
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) {
            ++counts.unreadable;
            break;
        }
        std::error_code statError;
        // is_regular_file follows links, so is_symlink is asked as well to keep linked files out.
        // Names that begin with a dot are left out and not counted.
        if (walk->is_regular_file(statError) && !walk->is_symlink(statError) &&
            walk->path().filename().string().front() != '.')
            files.push_back(walk->path().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        if (aborted && aborted())
            break;
        ++counts.files;
        const image::ProbeResult image = image::ProbeImage(
            path, image::GifAnimationSearch::Skip, image::ImageTypes::More);
        if (image.kind == image::ImageKind::NotAnImage)
            continue;
        uint32_t value = 0;
        std::error_code sizeError;
        const auto size = fs::file_size(path, sizeError);
        if (sizeError || !crc.FileCrc(path, value)) {
            ++counts.unreadable;
            continue;
        }
        const CopyListEntry key{value, static_cast<uint32_t>(size), image.width, image.height};
        // Of two copies with the same key, say a/1.jpg and b/1.jpg, the first in sorted order is
        // stored; the second finds it in the store and is counted here.
        if (!list.FindInCopyList(key) || store.Find(key) != nullptr) {
            ++counts.notInList;
            continue;
        }
        const std::optional<uint64_t> print = image::FingerprintImageFile(path, image);
        if (!print) {
            ++counts.undecodable;
            continue;
        }
        store.Add({*print, key, path});
        ++counts.fingerprinted;
    }
    return counts;
}

} // namespace copier
