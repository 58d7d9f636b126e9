#include "copier/core/destination_sync.h"

#include <system_error>

#include "shared/file_system.h"

namespace copier {

void SyncDestinations(const std::set<std::string>& roots) {
    // A file system that cannot be synced leaves nothing better to do: the copies are written.
    for (const std::string& root : roots)
        (void)shared::fs::SyncFileSystemOf(root);
}

DestinationWriteBehind::~DestinationWriteBehind() {
    Wait();
}

bool DestinationWriteBehind::CopiesWaiting(int copies, const std::set<std::string>& roots) {
    if (copies < lastCopies_)
        nextCopies_ = kCopiesBetween; // the job flushed since: counted again from its flush
    lastCopies_ = copies;
    if (copies < nextCopies_)
        return false;
    nextCopies_ = copies + kCopiesBetween;
    if (running_.load(std::memory_order_acquire) || roots.empty())
        return false;
    Wait(); // the last one has ended: its thread is joined before the next starts
    running_.store(true, std::memory_order_relaxed);
    try {
        flush_ = std::thread([this, roots] {
            SyncDestinations(roots);
            running_.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the job's own flushes write everything, as without this.
        running_.store(false, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void DestinationWriteBehind::Wait() {
    if (flush_.joinable())
        flush_.join();
}

} // namespace copier
