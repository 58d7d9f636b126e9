// Reading a copy back from the disk before the copy list vouches for it (VerifyCopies). The copy's
// data is flushed to the disk, the copy is dropped from the page cache, so that what is read
// comes from the disk and not from the memory its writing filled, and it is read whole and
// digested. Only a copy that reads back with the size and CRC its source gave is entered in the
// list; the job takes back any other, reports it, and copies its source again next time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace copier {

class ChCRC32;

struct CopyReadBack {
    int error = 0;     // errno of the open, flush or read that failed (0: read whole)
    uint32_t crc = 0;  // CRC-32 of the bytes read back
    uint64_t size = 0; // how many bytes were read back
};

// Flushes the copy at `copyPath` (never through a link), drops it from the cache and reads it back.
CopyReadBack ReadBackCopy(const std::string& copyPath, const ChCRC32& crc);

#ifdef MIRVANE_TEST_HOOKS
// Built into the tests only: called with the copy's path once it is flushed, just before it is
// dropped from the cache and read back, so that a test can change the copy as a disk that
// corrupts what it stores would.
using CopyReadBackHook = std::function<void(const std::string& copyPath)>;
void SetCopyReadBackHook(CopyReadBackHook hook);
#endif

} // namespace copier
