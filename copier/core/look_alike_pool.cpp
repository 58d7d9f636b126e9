/*
 * Worker threads take tasks from a queue under one mutex and do the decoding with it released. A
 * ticket goes from queue_ to taking_ to done_, or drops out on the way when it is forgotten; each
 * step is made under the lock, so a caller finds it in one place at most. Callers get a ticket
 * from Ask and settle it with Collect or Forget.
 */
#include "copier/core/look_alike_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "copier/core/look_alike_print.h"

namespace copier {

std::size_t LookPrintPool::DefaultWorkers() {
    // hardware_concurrency may answer 0 when the number is not known, hence the floor of one.
    return std::max(1u, std::thread::hardware_concurrency());
}

LookPrintPool::LookPrintPool(const CopySettings& settings, std::size_t workers)
    : settings_(settings) {
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break; // the threads started so far do the work; none: the caller takes them itself
        }
    }
}

LookPrintPool::~LookPrintPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that a worker between testing it and going to wait cannot miss the
        // wake-up. The lock is let go before the joins, since a worker needs it to see the stop.
        stop_ = true;
        queue_.clear();
    }
    workQueued_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

LookPrintPool::Ticket LookPrintPool::Ask(const FileCheck& check, const std::string& path) {
    // Only what LookPrintOf reads is handed over: the facts and hints stay with the job's copy.
    Task task;
    task.check.verdict = check.verdict;
    task.check.digest = check.digest;
    task.check.imageKind = check.imageKind;
    task.check.width = check.width;
    task.check.height = check.height;
    task.check.whole = check.whole;
    task.path = path;
    Ticket ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = ++lastTicket_;
        task.ticket = ticket;
        queue_.push_back(std::move(task));
    }
    workQueued_.notify_one();
    return ticket;
}

std::optional<uint64_t> LookPrintPool::Collect(Ticket ticket) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // An empty optional in done_ is a finished answer (no fingerprint could be taken), so it
        // is the entry's presence that ends the wait. A ticket already collected or forgotten
        // would wait here for ever.
        const auto found = done_.find(ticket);
        if (found != done_.end()) {
            std::optional<uint64_t> print = found->second;
            done_.erase(found);
            return print;
        }
        printDone_.wait(lock);
    }
}

void LookPrintPool::Forget(Ticket ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_.erase(ticket) != 0)
        return;
    if (taking_.count(ticket) != 0) {
        unwanted_.insert(ticket);
        return;
    }
    const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                     [ticket](const Task& task) { return task.ticket == ticket; });
    if (queued != queue_.end())
        queue_.erase(queued);
}

void LookPrintPool::ForgetAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    done_.clear();
    unwanted_.insert(taking_.begin(), taking_.end());
}

void LookPrintPool::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!stop_ && queue_.empty())
            workQueued_.wait(lock);
        if (stop_)
            return;
        Task task = std::move(queue_.front());
        queue_.pop_front();
        taking_.insert(task.ticket);
        lock.unlock();
        std::optional<uint64_t> print = LookPrintOf(task.check, task.path, settings_);
        // The bytes go back before the lock is taken again: their buffer may be handed round.
        task.check.whole.reset();
        lock.lock();
        taking_.erase(task.ticket);
        // Forgotten while it was being decoded: the result is dropped, and the mark with it, so
        // unwanted_ does not grow.
        if (unwanted_.erase(task.ticket) != 0)
            continue;
        done_.emplace(task.ticket, print);
        printDone_.notify_all();
    }
}

} // namespace copier
