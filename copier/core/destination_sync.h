// Flushing the destination file systems: a saved copy list, or a journal line marked as synced,
// must never name a copy that a power cut could still take away. One sync per file system that
// got copies, rather than one per copy.
#pragma once

#include <set>
#include <string>

namespace copier {

// Syncs the file system of every destination root in `roots` ("" is the file system root's).
void SyncDestinations(const std::set<std::string>& roots);

} // namespace copier
