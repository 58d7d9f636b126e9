#include "lister/core/reduce_pool.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "lister/core/heif_decode.h"
#include "lister/core/jpeg_encode.h"
#include "lister/core/png_decode.h"
#include "lister/core/webp_decode.h"

namespace lister {

namespace {

// Bytes per pixel of the reduced picture while it is drawn: the picture (3), the blending rows
// of the resampler at worst (4 floats: an interlaced GIF keeps every output row open) and the
// pending blends at worst (20).
constexpr uint64_t kReducedBytesPerPixel = 3 + 16 + 20;
// Decoder state, tables and row buffers that do not grow with the picture.
constexpr uint64_t kFixedDecodeBytes = 1 << 20;
// A JPEG coefficient block.
constexpr uint64_t kBlockBytes = 64 * 2;

uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// The coefficient blocks of the file's first frame, from its frame header: each component's
// blocks at its own sampling. Three full-resolution components when the header cannot be read
// (the decoder refuses such a file early, but the estimate must not be low).
uint64_t JpegBlocks(const std::string& path, uint64_t width, uint64_t height) {
    const uint64_t fallback = 3 * CeilDiv(width, 8) * CeilDiv(height, 8);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return fallback;
    uint64_t blocks = fallback;
    unsigned char head[2];
    if (std::fread(head, 1, 2, file) == 2 && head[0] == 0xFF && head[1] == 0xD8) {
        for (;;) {
            int byte = std::fgetc(file);
            while (byte == 0xFF)
                byte = std::fgetc(file);
            if (byte == EOF)
                break;
            const int marker = byte;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue; // no length follows
            unsigned char length[2];
            if (std::fread(length, 1, 2, file) != 2)
                break;
            const int size = length[0] << 8 | length[1];
            if (size < 2)
                break;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                               marker != 0xC8 && marker != 0xCC;
            if (!frame) {
                if (marker == 0xDA || std::fseek(file, size - 2, SEEK_CUR) != 0)
                    break;
                continue;
            }
            unsigned char header[6 + 3 * 255];
            const auto bytes = static_cast<std::size_t>(std::min(size - 2, int{sizeof header}));
            if (size < 8 || std::fread(header, 1, bytes, file) != bytes)
                break;
            const int components = header[5];
            if (components < 1 || bytes < 6 + 3 * static_cast<std::size_t>(components))
                break;
            int hMax = 1, vMax = 1;
            for (int c = 0; c < components; ++c) {
                hMax = std::max(hMax, header[6 + 3 * c + 1] >> 4);
                vMax = std::max(vMax, header[6 + 3 * c + 1] & 15);
            }
            uint64_t sum = 0;
            for (int c = 0; c < components; ++c) {
                const int h = std::max(1, header[6 + 3 * c + 1] >> 4);
                const int v = std::max(1, header[6 + 3 * c + 1] & 15);
                sum += CeilDiv(CeilDiv(width * h, hMax), 8) * CeilDiv(CeilDiv(height * v, vMax), 8);
            }
            blocks = std::max(sum, uint64_t{1});
            break;
        }
    }
    std::fclose(file);
    return blocks;
}

} // namespace

uint64_t EstimateReduceMemory(const std::string& sourcePath, const shared::ProbeResult& probe,
                              int64_t width, int64_t height) {
    const uint64_t reduced =
        width > 0 && height > 0
            ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kReducedBytesPerPixel
            : 0;
    const auto sourceWidth = static_cast<uint64_t>(std::max(probe.width, 0));
    const auto sourceHeight = static_cast<uint64_t>(std::max(probe.height, 0));
    uint64_t decoder = 0;
    switch (probe.kind) {
    case shared::JpegImage:
        decoder = JpegBlocks(sourcePath, sourceWidth, sourceHeight) * kBlockBytes;
        break;
    case shared::PngImage:
        decoder = PngDecodeMemory(sourcePath, probe.width, probe.height);
        break;
    case shared::WebpImage:
        decoder = WebpDecodeMemory(sourcePath, probe.width, probe.height, width, height);
        break;
    case shared::HeicImage:
    case shared::AvifImage:
        decoder = HeifDecodeMemory(sourcePath, probe.width, probe.height);
        break;
    default:
        decoder = sourceWidth * 8; // a decoded row, its colours and coverage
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

ReducePool::ReducePool(int workers, uint64_t memoryBudget, std::shared_ptr<const RgbImage> preview)
    : budget_(std::max<uint64_t>(memoryBudget, 1)), takenPicture_(std::move(preview)) {
    if (!takenPicture_)
        takenPicture_ = std::make_shared<const RgbImage>();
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
        if (slot.picture)
            takenPicture_ = slot.picture;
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
        // A parked drawing is never finished now; its outcome is Aborted.
        for (Slot& slot : slots_)
            if (slot.parked) {
                slot.parked.reset();
                slot.done = true;
            }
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
        Slot& slot = At(sequence); // a slot stays in place until it is taken, after `done`
        slot.memory = std::min(slot.request.memory, budget_);
        memoryHeld_ += slot.memory;
        peakMemory_ = std::max(peakMemory_, memoryHeld_);
        peakRunning_ = std::max(peakRunning_, ++running_);
        const ReduceRequest request = slot.request;
        lock.unlock();

        // The check is an atomic load: asked at every row, so an abort stops the decode at once.
        DecodeWatch watch(&abortCheck_, std::chrono::milliseconds(0));
        ReducedDrawing drawing = DrawReducedImage(request.kind, request.sourcePath, request.width,
                                                  request.height, watch, &request.probe);

        lock.lock();
        --running_;
        if (!drawing.Drawn()) {
            Settle(sequence, drawing.result, lock);
            continue;
        }
        if (aborted_) {
            Settle(sequence, ReducedImageResult::Aborted, lock);
            continue;
        }
        std::shared_ptr<const RgbImage> under;
        if (drawing.NeedsPreview() && !PictureBefore(sequence, under)) {
            slot.parked = std::move(drawing);
            continue;
        }
        Complete(sequence, std::move(drawing), std::move(under), lock);
    }
}

bool ReducePool::PictureBefore(int64_t sequence, std::shared_ptr<const RgbImage>& under) const {
    for (int64_t j = sequence - 1; j >= taken_; --j) {
        const Slot& earlier = At(j);
        if (!earlier.resolved)
            return false;
        if (earlier.picture) {
            under = earlier.picture;
            return true;
        }
    }
    under = takenPicture_;
    return true;
}

std::optional<int64_t> ReducePool::NextReadyParked(int64_t sequence,
                                                   std::shared_ptr<const RgbImage>& under) const {
    // Requests already resolved are passed over; the first one that is not decides: parked and
    // now able to finish, or still drawing (its own worker finishes it).
    const int64_t end = taken_ + static_cast<int64_t>(slots_.size());
    for (int64_t j = sequence + 1; j < end; ++j) {
        const Slot& later = At(j);
        if (later.resolved)
            continue;
        if (later.parked && PictureBefore(j, under))
            return j;
        return std::nullopt;
    }
    return std::nullopt;
}

void ReducePool::Settle(int64_t sequence, ReducedImageResult result, Lock& lock) {
    Slot& slot = At(sequence);
    slot.resolved = true; // not drawn: the preview stays as the request before left it
    slot.picture = nullptr;
    slot.outcome = {};
    slot.outcome.result = result;
    slot.done = true;
    changed_.notify_all();
    std::shared_ptr<const RgbImage> under;
    if (aborted_)
        return;
    if (const std::optional<int64_t> next = NextReadyParked(sequence, under)) {
        ReducedDrawing drawing = std::move(*At(*next).parked);
        At(*next).parked.reset();
        Complete(*next, std::move(drawing), std::move(under), lock);
    }
}

void ReducePool::Complete(int64_t sequence, ReducedDrawing drawing,
                          std::shared_ptr<const RgbImage> under, Lock& lock) {
    for (;;) {
        const std::string targetPath = At(sequence).request.targetPath;
        const JpegFileOptions fileOptions = At(sequence).request.file;
        lock.unlock();
        auto picture = std::make_shared<const RgbImage>(
            FinishReducedImage(std::move(drawing), under ? *under : RgbImage{}));
        lock.lock();
        // Resolved before it is encoded, so that the requests after it can be finished at once.
        At(sequence).picture = picture;
        At(sequence).resolved = true;
        std::optional<int64_t> next;
        if (!aborted_)
            next = NextReadyParked(sequence, under);
        std::optional<ReducedDrawing> following;
        if (next) {
            following = std::move(At(*next).parked);
            At(*next).parked.reset();
        }
        lock.unlock();
        changed_.notify_all();

        ReduceOutcome outcome;
        outcome.file = PrepareJpegFile(*picture, kReducedImageQuality, targetPath, fileOptions);
        outcome.result = outcome.file ? ReducedImageResult::Made : ReducedImageResult::SaveFailed;
        outcome.picture = std::move(picture);

        lock.lock();
        Slot& slot = At(sequence);
        slot.outcome = std::move(outcome);
        slot.done = true;
        changed_.notify_all();
        if (!following)
            return;
        sequence = *next;
        drawing = std::move(*following);
    }
}

} // namespace lister
