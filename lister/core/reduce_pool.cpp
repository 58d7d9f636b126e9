#include "lister/core/reduce_pool.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "image/codec/heif_decode.h"
#include "image/codec/jpeg_decode.h"
#include "image/codec/jpeg_encode.h"
#include "image/codec/png_decode.h"
#include "image/codec/webp_decode.h"

namespace lister {

namespace {

// Bytes per pixel of the reduced picture while it is drawn: the picture (3), its upright copy (3)
// and the resampler's open rows at worst (3 floats: an interlaced GIF keeps every output row
// open).
constexpr uint64_t kReducedBytesPerPixel = 3 + 3 + 12;
// Decoder state, tables and row buffers that do not grow with the picture.
constexpr uint64_t kFixedDecodeBytes = 1 << 20;
} // namespace

uint64_t EstimateReduceMemory(const image::ProbeResult& probe, int64_t width, int64_t height) {
    const uint64_t reduced =
        width > 0 && height > 0
            ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kReducedBytesPerPixel
            : 0;
    uint64_t decoder = 0;
    switch (probe.kind) {
    case image::ImageKind::Jpeg:
        decoder = image::JpegDecodeMemory(probe);
        break;
    case image::ImageKind::Png:
        decoder = image::PngDecodeMemory(probe);
        break;
    case image::ImageKind::Webp:
        decoder = image::WebpDecodeMemory(probe, width, height);
        break;
    case image::ImageKind::Heic:
    case image::ImageKind::Avif:
        decoder = image::HeifDecodeMemory(probe);
        break;
    default:
        // A decoded row, its colours and the row over white.
        decoder = static_cast<uint64_t>(std::max(probe.width, 0)) * 8;
        break;
    }
    return kFixedDecodeBytes + reduced + decoder;
}

int ReduceWorkerCount(int32_t jobs) {
    if (jobs <= 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        jobs = cores == 0 ? 1 : static_cast<int32_t>(std::min(cores, unsigned{kMaxReduceWorkers}));
    }
    return std::min(jobs, int32_t{kMaxReduceWorkers});
}

ReducePool::ReducePool(int workers, uint64_t memoryBudget)
    : budget_(std::max<uint64_t>(memoryBudget, 1)) {
    abortCheck_ = [this] { return aborted_.load(std::memory_order_relaxed); };
    workers = std::clamp(workers, 1, kMaxReduceWorkers);
    workers_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back([this] { Work(); });
}

ReducePool::~ReducePool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        aborted_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void ReducePool::Submit(ReduceRequest request) {
    {
        std::lock_guard lock(mutex_);
        slots_.emplace_back();
        slots_.back().request = std::move(request);
    }
    changed_.notify_all();
}

int64_t ReducePool::Outstanding() const {
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(slots_.size());
}

bool ReducePool::WaitForNext(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (slots_.empty())
        return false;
    return changed_.wait_for(lock, timeout, [this] { return slots_.front().done; });
}

ReduceOutcome ReducePool::TakeNext() {
    ReduceOutcome outcome;
    {
        std::lock_guard lock(mutex_);
        if (slots_.empty() || !slots_.front().done)
            return outcome; // Aborted: nothing is there to take
        Slot& slot = slots_.front();
        outcome = std::move(slot.outcome);
        memoryHeld_ -= slot.memory;
        slots_.pop_front();
        ++taken_;
    }
    changed_.notify_all();
    return outcome;
}

void ReducePool::Abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

uint64_t ReducePool::PeakMemory() const {
    std::lock_guard lock(mutex_);
    return peakMemory_;
}

int ReducePool::PeakRunning() const {
    std::lock_guard lock(mutex_);
    return peakRunning_;
}

bool ReducePool::CanStartNext() const {
    if (nextToStart_ - taken_ >= static_cast<int64_t>(slots_.size()))
        return false;
    const Slot& next = slots_[static_cast<std::size_t>(nextToStart_ - taken_)];
    const uint64_t memory = std::min(next.request.memory, budget_);
    return memoryHeld_ == 0 || memoryHeld_ + memory <= budget_;
}

void ReducePool::Work() {
    Lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || aborted_ || CanStartNext(); });
        if (stopping_ || aborted_)
            return;
        const int64_t sequence = nextToStart_++;
        Slot& slot = slots_[static_cast<std::size_t>(sequence - taken_)];
        slot.memory = std::min(slot.request.memory, budget_);
        memoryHeld_ += slot.memory;
        peakMemory_ = std::max(peakMemory_, memoryHeld_);
        peakRunning_ = std::max(peakRunning_, ++running_);
        const ReduceRequest request = slot.request;
        lock.unlock();

        // One file can never end the run: a source whose decode runs out of memory is a reduced
        // image not made, named like any source that cannot be drawn.
        ReduceOutcome outcome;
        try {
            outcome = Make(request);
        } catch (const std::bad_alloc&) {
            outcome = ReduceOutcome{};
            outcome.result = ReducedImageResult::SourceUnusable;
        }

        lock.lock();
        --running_;
        // A slot stays in place until it is taken, which is only after it is done.
        Slot& finished = slots_[static_cast<std::size_t>(sequence - taken_)];
        finished.outcome = std::move(outcome);
        finished.done = true;
        changed_.notify_all();
    }
}

ReduceOutcome ReducePool::Make(const ReduceRequest& request) {
    ReduceOutcome outcome;
    // The check is an atomic load: asked at every row, so an abort stops the decode at once.
    image::DecodeWatch watch(&abortCheck_, std::chrono::milliseconds(0));
    ReducedDrawing drawing = DrawReducedImage(request.kind, request.sourcePath, request.width,
                                              request.height, watch, &request.probe);
    if (!drawing.Drawn() || aborted_) {
        outcome.result = drawing.Drawn() ? ReducedImageResult::Aborted : drawing.result;
        return outcome;
    }
    auto picture = std::make_shared<const image::RgbImage>(std::move(drawing.picture));
    outcome.file =
        image::PrepareJpegFile(*picture, kReducedImageQuality, request.targetPath, request.file);
    outcome.result = outcome.file ? ReducedImageResult::Made : ReducedImageResult::SaveFailed;
    outcome.picture = std::move(picture);
    return outcome;
}

} // namespace lister
