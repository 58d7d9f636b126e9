// Making the fingerprints of an archive again from its copies: every image under the destination
// whose copy-list key (CRC-32, size, pixel size) is in the copy list gets its fingerprint, with
// its path as the archived copy. For a fingerprint file lost, damaged, or never made because the
// list was built before the look-alike check was turned on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "copier/core/copy_list.h"
#include "copier/core/crc32.h"
#include "copier/core/look_alike_store.h"

namespace copier {

struct RebuildCounts {
    int64_t files = 0;       // files looked at under the destination
    int64_t fingerprinted = 0; // images of the list fingerprinted
    int64_t notInList = 0;   // images whose key the list does not hold (or held twice)
    int64_t undecodable = 0; // images of the list whose picture could not be decoded
    int64_t unreadable = 0;  // files or folders that could not be read
};

// Walks `dest` (links are not followed) and adds an entry to `store` for every image in `list`.
// `aborted` is asked between files; true stops the walk.
RebuildCounts RebuildLookAlikes(const CopyList& list, const std::string& dest, const ChCRC32& crc,
                                LookAlikeStore& store, const std::function<bool()>& aborted);

} // namespace copier
