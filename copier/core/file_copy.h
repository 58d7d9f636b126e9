// Copying one file without ever overwriting: the data goes into a hidden temporary file in the
// destination folder, which gets the source's access permission bits (read, write, execute; not
// set-user-ID, set-group-ID or sticky) and last-write time and is then linked into place under
// its final name only if nothing exists there. A copy that fails at any point (full disk, no
// permission, source gone) removes the temporary file, so no partial file is ever left under any
// name.
//
// The source is read once, from its start to its real end (not to the size it had when opened),
// and every block written is folded into a CRC-32, so the result says exactly which bytes the
// copy holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "copier/core/crc32.h"

namespace copier {

enum class FileCopyStatus {
    Copied,
    TargetExists, // something exists under the destination name: nothing written
    Failed,       // see `error`
};

struct FileCopyResult {
    FileCopyStatus status = FileCopyStatus::Failed;
    int error = 0;     // errno of the failing step when Failed
    uint32_t crc = 0;  // when Copied: CRC-32 of the bytes the copy holds
    uint64_t size = 0; // when Copied: how many bytes the copy holds
};

FileCopyResult CopyFileNoOverwrite(const std::string& source, const std::string& destination,
                                   const ChCRC32& crc);

// A test seam: when set, it is called after each block of data written, with the bytes copied so
// far, and returns an errno value to fail the copy with at that point (0 lets it go on).
using FileCopyFaultHook = std::function<int(const std::string& destination, long long copied)>;
void SetFileCopyFaultHook(FileCopyFaultHook hook);

} // namespace copier
