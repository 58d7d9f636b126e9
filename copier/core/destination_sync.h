// Flushing the destination file systems: a saved copy list, or a journal line marked as synced,
// must never name a copy that a power cut could still take away. One sync per file system that
// got copies, rather than one per copy.
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace copier {

// Syncs the file system of every destination root in `roots` ("" is the file system root's).
void SyncDestinations(const std::set<std::string>& roots);

// Has the disk write the copies while the job goes on making more. A job that keeps a journal
// waits for a flush of its destinations every few thousand copies and once before the list is
// saved, and each wait lasts as long as the disk takes to write what piled up since the last
// one. Started a little at a time on a thread of its own, that writing overlaps the copying and
// the job's own flushes find little left to do. It promises nothing: a journal line counts as
// naming a copy on disk only after the job's own flush that follows it.
class DestinationWriteBehind {
public:
    // Copies written between two background flushes. Counted in copies, not bytes: the small
    // files' flushes are what the job waits for most, one file system entry each; started every
    // 128 MiB for large copies, such flushes made a tree of 1 MB pictures no faster.
    static constexpr int kCopiesBetween = 2048;

    DestinationWriteBehind() = default;
    ~DestinationWriteBehind(); // waits for a flush under way
    DestinationWriteBehind(const DestinationWriteBehind&) = delete;
    DestinationWriteBehind& operator=(const DestinationWriteBehind&) = delete;

    // Tells of the copies not yet flushed by the job (`copies`, counted from its last flush) and
    // the roots they went to. Starts a background flush of `roots` each time `copies` passes
    // another kCopiesBetween, unless one is still under way (then it waits for the next step).
    // Returns whether it started one.
    bool CopiesWaiting(int copies, const std::set<std::string>& roots);
    // Waits for a flush under way, if any.
    void Wait();

private:
    std::thread flush_;
    std::atomic<bool> running_{false};
    int nextCopies_ = kCopiesBetween;
    int lastCopies_ = 0;
};

} // namespace copier
