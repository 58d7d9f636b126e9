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

FolderFactsAhead::FolderFactsAhead(std::vector<std::string> paths)
    : paths_(std::move(paths)), states_(new std::atomic<uint8_t>[paths_.size()]) {
    for (std::size_t i = 0; i < paths_.size(); ++i)
        states_[i].store(Free, std::memory_order_relaxed);
    if (paths_.size() < kFewestFiles)
        return;
    facts_.resize(paths_.size());
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to be had: every file's facts are taken in order, as without this.
    }
}

FolderFactsAhead::~FolderFactsAhead() {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable())
        thread_.join();
}

void FolderFactsAhead::Work() {
    OpenFolder folder;
    for (std::size_t i = paths_.size(); i-- > 0;) {
        if (stop_.load(std::memory_order_relaxed))
            return;
        uint8_t state = Free;
        // A file the caller has claimed is where the two meet: everything below is its.
        if (!states_[i].compare_exchange_strong(state, BeingTakenAhead, std::memory_order_acq_rel))
            return;
        facts_[i] = folder.FactsOfFile(paths_[i]);
        states_[i].store(DoneAhead, std::memory_order_release);
        takenAhead_.fetch_add(1, std::memory_order_relaxed);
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
