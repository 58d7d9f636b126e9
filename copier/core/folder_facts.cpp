#include "copier/core/folder_facts.h"

#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace copier {

OpenFolder::~OpenFolder() {
    Close();
}

FileFacts OpenFolder::FactsOfFile(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return FactsOf(path);
    const std::string_view folder(path.data(), slash + 1);
    if (fd_ < 0 || folder != folder_) {
        Close();
        folder_.assign(folder);
        fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd_ < 0)
        return FactsOf(path);
    return FactsAt(fd_, path.c_str() + slash + 1);
}

void OpenFolder::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

FolderFactsAhead::~FolderFactsAhead() {
    stop_.store(true, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void FolderFactsAhead::WaitIdle(std::unique_lock<std::mutex>& lock) {
    while (busy_)
        idle_.wait(lock);
}

void FolderFactsAhead::Begin(std::vector<std::string> paths) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The previous folder is left first: the thread stops after the file in hand.
    stop_.store(true, std::memory_order_relaxed);
    WaitIdle(lock);
    paths_ = std::move(paths);
    if (statesRoom_ < paths_.size()) {
        states_.reset(new std::atomic<uint8_t>[paths_.size()]);
        statesRoom_ = paths_.size();
    }
    for (std::size_t i = 0; i < paths_.size(); ++i)
        states_[i].store(Free, std::memory_order_relaxed);
    takenAhead_.store(0, std::memory_order_relaxed);
    stop_.store(false, std::memory_order_relaxed);
    active_ = paths_.size() >= kFewestFiles;
    if (!active_)
        return;
    facts_.assign(paths_.size(), FileFacts{});
    if (!threadTried_) {
        threadTried_ = true;
        try {
            thread_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            // No thread to be had: every file's facts are taken in order, as without this.
        }
    }
    ++folder_;
    lock.unlock();
    wake_.notify_one();
}

void FolderFactsAhead::Work() {
    OpenFolder folder;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!quit_ && folder_ == seen)
            wake_.wait(lock);
        if (quit_)
            return;
        seen = folder_;
        if (!active_)
            continue; // a folder too small for the thread was begun since
        busy_ = true;
        lock.unlock();
        for (std::size_t i = paths_.size(); i-- > 0;) {
            if (stop_.load(std::memory_order_relaxed))
                break;
            uint8_t state = Free;
            // A file the caller has claimed is where the two meet: everything below is its.
            if (!states_[i].compare_exchange_strong(state, BeingTakenAhead,
                                                    std::memory_order_acq_rel))
                break;
            facts_[i] = folder.FactsOfFile(paths_[i]);
            states_[i].store(DoneAhead, std::memory_order_release);
            takenAhead_.fetch_add(1, std::memory_order_relaxed);
        }
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

FileFacts FolderFactsAhead::Facts(std::size_t index, OpenFolder& folder) {
    if (index >= paths_.size())
        return {};
    uint8_t state = Free;
    if (states_[index].compare_exchange_strong(state, ClaimedInOrder, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
        return folder.FactsOfFile(paths_[index]);
    if (state == DoneAhead)
        return facts_[index];
    // The thread is taking this one at this moment: taken here too rather than waited for.
    return folder.FactsOfFile(paths_[index]);
}

} // namespace copier
