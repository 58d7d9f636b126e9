// The copy-list file "*.FLS": one line per entry, "Crc,Size,Width,Height" in decimal (the first
// two unsigned, the last two signed) ending in CR LF, bucket 0 to 999 and in each bucket the order
// the entries were added. Readers take CR LF and LF alike and read every line by the lenient field
// rule: a run of commas is one separator, leading commas are skipped, each field is an optional
// sign and digits wrapping modulo 2^32, a missing field is 0, and a line longer than 1023 bytes
// is read in pieces of 1023 bytes, each taken as a line of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "copier/core/copy_counters.h"
#include "copier/core/copy_list.h"

namespace copier {

class CopyHost;

inline constexpr std::size_t kCopyListLinePiece = 1023;

enum class CopyListFileStatus {
    Done,
    CannotOpen,  // the file could not be opened or created: nothing read or written
    WriteFailed, // a write or the final rename failed: the old file, if any, is untouched
    OutOfMemory, // loading stopped at an entry that could not be made; entries before it stay
};

// One line of the file, with its CR LF.
std::string FormatCopyListLine(const CopyListEntry& entry);

// The list's lines, every entry as it is held.
std::string FormatCopyList(const CopyList& list);

// The size in bytes of FormatCopyList(list), without making it.
uint64_t FormattedCopyListSize(const CopyList& list);

// Adds the entries of the file's bytes to `list` by the reading rule; CopyListCount grows by one
// per entry. Stops at an entry that cannot be made (returns OutOfMemory).
CopyListFileStatus ReadCopyListText(std::string_view bytes, CopyList& list, CopyCounters& counters);

// Writes the list to `path`, each entry the list holds more than once at its first place only,
// replacing an existing file atomically and synced to disk, with the
// host told of the save meanwhile and pending messages let through once per bucket.
CopyListFileStatus SaveCopyList(const std::string& path, const CopyList& list, CopyHost& host);

// Adds the file's entries to the list with the host told of the load meanwhile and pending
// messages let through as it goes. A file that cannot be opened changes nothing and tells the
// host nothing. On OutOfMemory the host has been told of the allocation failure.
// `notEntryLines`, when given, gets the number of lines (pieces) that are not copy-list lines as
// the writer makes them (text, empty lines, junk): they are still read by the rule above, but a
// damaged file should be told to the user.
CopyListFileStatus LoadCopyList(const std::string& path, CopyList& list, CopyCounters& counters,
                                CopyHost& host, std::size_t* notEntryLines = nullptr);

} // namespace copier
