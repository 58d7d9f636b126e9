// Taking the facts of a folder's files (see source_hints.h) as fast as the disk allows.
//
// A re-run whose files are all known by their hints reads nothing but each file's inode, and
// with a cold cache every one of those is a read from the disk: one thread taking them one by
// one waits for each. FolderFactsAhead takes them from the folder's last file backwards on a
// thread of its own, while the read-ahead takes them from the first file forwards, so two reads
// are under way at once; where the two meet, each file's facts have been taken once. One thread
// serves every folder of a job in turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "copier/core/source_hints.h"

namespace copier {

// The folder files lie in, kept open so that each file's facts are taken by its name in it
// rather than by walking its whole path again. One thread uses it.
class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The facts of `path`, through the open folder when the path lies in one.
    FileFacts FactsOfFile(const std::string& path);

private:
    void Close();
    std::string folder_;
    int fd_ = -1;
};

class FolderFactsAhead {
public:
    // Folders with fewer files are not worth a thread.
    static constexpr std::size_t kFewestFiles = 64;

    // No folder yet; the thread starts with the first folder worth it.
    FolderFactsAhead() = default;
    // Stops the thread (after the file in hand) and waits for it.
    ~FolderFactsAhead();
    FolderFactsAhead(const FolderFactsAhead&) = delete;
    FolderFactsAhead& operator=(const FolderFactsAhead&) = delete;

    // The calls below are made from one thread.
    // Leaves the previous folder (the thread stops after the file in hand) and starts taking the
    // facts of `paths` (a copy is kept) from the last backwards; with fewer than kFewestFiles
    // paths, or no thread to be had, nothing is taken ahead.
    void Begin(std::vector<std::string> paths);
    // The facts of file `index` of the folder begun last: those the thread took, or taken now
    // through `folder`. Indexes in rising order.
    FileFacts Facts(std::size_t index, OpenFolder& folder);
    // How many facts the thread took in the folder begun last (tests).
    std::size_t CountTakenAhead() const { return takenAhead_.load(std::memory_order_relaxed); }

private:
    // Each file's facts are taken once, by whichever thread claims the file first.
    enum State : uint8_t { Free, ClaimedInOrder, BeingTakenAhead, DoneAhead };

    void Work();
    // Waits until the thread has left its folder (the mutex held).
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    // paths_, states_ and facts_ change only while the thread is idle (the mutex held).
    std::vector<std::string> paths_;
    std::unique_ptr<std::atomic<uint8_t>[]> states_;
    std::size_t statesRoom_ = 0;
    // facts_[i] is written by the thread while states_[i] is BeingTakenAhead, and read by the
    // caller once it is DoneAhead.
    std::vector<FileFacts> facts_;
    std::atomic<bool> stop_{false}; // leave the folder in hand
    std::atomic<std::size_t> takenAhead_{0};

    std::mutex mutex_;
    std::condition_variable wake_; // the thread waits on it for a folder
    std::condition_variable idle_; // Begin waits on it for the thread to leave its folder
    uint64_t folder_ = 0;          // the folder asked for, by number
    bool busy_ = false;            // the thread is in a folder
    bool active_ = false;          // the folder begun last is one for the thread
    bool quit_ = false;
    bool threadTried_ = false;
    std::thread thread_;
};

} // namespace copier
