// Fingerprints taken on worker threads of their own. Decoding a picture costs many times what
// reading it does, so the read-ahead hands each picture it has read (its bytes, or its path for
// a file it streams) to these workers and goes on reading: the decodes run on the other cores
// while the job copies, and the job waits for a picture's fingerprint only when it reaches that
// picture. Fingerprints are queued in the order they are asked for, so the oldest, which the job
// needs first, is taken up first.
//
// The pool holds no more than it is given: the read-ahead bounds how many files (and bytes) it
// has read that the job has not taken, and a file stays in the pool only until the job takes it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "copier/core/copy_settings.h"
#include "copier/core/file_check.h"

namespace copier {

class LookPrintPool {
public:
    // The number of a fingerprint asked for; 0 is never one.
    using Ticket = uint64_t;

    // As many workers as the processor has cores, at least one.
    static std::size_t DefaultWorkers();

    // Starts up to `workers` threads; Running() tells whether any could be started.
    LookPrintPool(const CopySettings& settings, std::size_t workers);
    // Fingerprints still queued are dropped; those being taken are finished first.
    ~LookPrintPool();
    LookPrintPool(const LookPrintPool&) = delete;
    LookPrintPool& operator=(const LookPrintPool&) = delete;

    bool Running() const { return !workers_.empty(); }

    // Queues the fingerprint of a checked file (LookPrintOf's answer for it): `check` lends its
    // verdict, digest, kind and bytes (kept until the fingerprint is taken), `path` is read when
    // the check holds no bytes.
    Ticket Ask(const FileCheck& check, const std::string& path);
    // The fingerprint asked for under `ticket`, waiting for it if need be. Each ticket is
    // collected once, by the thread that owns its result.
    std::optional<uint64_t> Collect(Ticket ticket);
    // The fingerprint under `ticket` is no longer wanted: a queued one is never taken, one being
    // taken is dropped when done.
    void Forget(Ticket ticket);
    // Forget for every ticket asked for so far and not collected.
    void ForgetAll();

private:
    struct Task {
        Ticket ticket = 0;
        FileCheck check;
        std::string path;
    };
    void Work();

    const CopySettings settings_;
    std::mutex mutex_;
    std::condition_variable workQueued_; // workers wait on it for a task or the stop
    std::condition_variable printDone_;  // a collector waits on it for its fingerprint
    std::deque<Task> queue_;
    std::unordered_set<Ticket> taking_;                              // being taken by a worker
    std::unordered_set<Ticket> unwanted_;                            // of those, forgotten
    std::unordered_map<Ticket, std::optional<uint64_t>> done_;       // taken, not yet collected
    Ticket lastTicket_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace copier
