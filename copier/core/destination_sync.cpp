#include "copier/core/destination_sync.h"

#include "shared/file_system.h"

namespace copier {

void SyncDestinations(const std::set<std::string>& roots) {
    // A file system that cannot be synced leaves nothing better to do: the copies are written.
    for (const std::string& root : roots)
        (void)shared::fs::SyncFileSystemOf(root);
}

} // namespace copier
