// The reduced-image pool: worker threads that decode, resize, turn upright and encode the reduced
// images of a folder pass while the job thread writes the page. The job hands requests over in
// list order, ahead of the cell it is writing, and takes the outcomes back in the same order; the
// workers never touch the host, the page or the messages.
//
// A reduced image depends on its source alone, so each worker makes what a one-by-one run makes,
// whatever the other workers do, and no worker waits for another. The encoded file waits in its
// temporary until the job takes the outcome and commits it, so files appear in list order and an
// abort leaves no reduced file past the cell it stopped at.
//
// Memory is bounded for the whole pool: a request carries an estimate of what its draw holds at
// once (the decoder's buffers for the probed size, the reduced picture), and a worker starts the
// next request, in list order, only when the estimates of the requests started and not yet taken
// fit the budget. A request larger than the whole budget runs alone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/codec/jpeg_encode.h"
#include "image/codec/rgb_image.h"
#include "image/probe/image_probe.h"
#include "lister/core/reduced_image.h"
#include "shared/atomic_file.h"

namespace lister {

// The memory all requests in flight may hold together: the bound one decode had before the
// pool (libjpeg's working memory for one picture).
inline constexpr uint64_t kReducePoolMemory = uint64_t{1} << 30;

// What the draw of one reduced image holds at once, at most: for a JPEG the coefficients of the
// whole picture (held for a progressive or multi-scan file; counted for every file, since the
// frame header alone does not tell a multi-scan sequential file), for a GIF a few rows of its
// screen, for a PNG a few rows or an interlaced picture's even rows, for a WebP its data and the
// picture libwebp decodes into (with a lossless picture's whole ARGB copy), for a HEIC or AVIF
// libheif's whole picture; and for all the reduced picture with its resampling rows. `probe` is
// the listed file's (size as stored, as displayed for HEIC and AVIF, and the layout it read), so
// the source is not opened again; width x height the reduced size as shown.
uint64_t EstimateReduceMemory(const image::ProbeResult& probe, int64_t width, int64_t height);

// The number of workers for a Jobs setting: the value itself, or every core the machine has for
// 0 and below; at most kMaxReduceWorkers.
inline constexpr int kMaxReduceWorkers = 256;
int ReduceWorkerCount(int32_t jobs);

struct ReduceRequest {
    image::ImageKind kind = image::ImageKind::NotAnImage;
    std::string sourcePath;
    int64_t width = 0; // the reduced size as shown
    int64_t height = 0;
    std::string targetPath;
    image::ProbeResult probe;  // what the job read of the source: the size the page shows
    uint64_t memory = 0;       // EstimateReduceMemory
    image::JpegFileOptions file; // the reduced file's mark and the rule it is put in place by
};

struct ReduceOutcome {
    // Made: drawn and encoded, the file waiting in `file`; SaveFailed: drawn but the data could
    // not be written; otherwise as ReducedImageMaker says.
    ReducedImageResult result = ReducedImageResult::Aborted;
    // The reduced image, when it was drawn (Made and SaveFailed), for the preview.
    std::shared_ptr<const image::RgbImage> picture;
    // The encoded data in its temporary file, for Made: Commit puts it in place.
    std::unique_ptr<shared::AtomicFileWriter> file;
};

class ReducePool {
public:
    ReducePool(int workers, uint64_t memoryBudget);
    // Stops the workers (a request still running is aborted) and drops every outcome not taken:
    // their temporary files are removed.
    ~ReducePool();
    ReducePool(const ReducePool&) = delete;
    ReducePool& operator=(const ReducePool&) = delete;

    void Submit(ReduceRequest request);
    // Requests submitted and not yet taken.
    int64_t Outstanding() const;
    // Waits at most `timeout` for the outcome of the oldest request not yet taken; true when it
    // is there. False at once when there is no such request.
    bool WaitForNext(std::chrono::milliseconds timeout);
    // The outcome of the oldest request not yet taken (WaitForNext must have said it is there).
    ReduceOutcome TakeNext();
    // Stops at once: no request starts any more, running decodes stop at their next check and
    // their outcomes are Aborted.
    void Abort();

    // The largest sum of estimates held at once so far (for tests of the bound).
    uint64_t PeakMemory() const;
    // The most requests running at once so far.
    int PeakRunning() const;

private:
    struct Slot {
        ReduceRequest request;
        uint64_t memory = 0; // the part of the budget it holds from its start until taken
        bool done = false;   // `outcome` is final
        ReduceOutcome outcome;
    };

    using Lock = std::unique_lock<std::mutex>;

    void Work();
    bool CanStartNext() const;
    // Decodes, resizes, turns and encodes one request, without the lock.
    ReduceOutcome Make(const ReduceRequest& request);

    const uint64_t budget_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Slot> slots_;  // every request not yet taken, oldest first
    int64_t taken_ = 0;       // the sequence number of slots_.front()
    int64_t nextToStart_ = 0; // the sequence number the next worker starts
    uint64_t memoryHeld_ = 0;
    uint64_t peakMemory_ = 0;
    int running_ = 0;
    int peakRunning_ = 0;
    bool stopping_ = false;
    std::atomic<bool> aborted_{false};
    image::AbortCheck abortCheck_;
    std::vector<std::thread> workers_;
};

} // namespace lister
