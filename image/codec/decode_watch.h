// What one decode of a source picture did, and the way its caller stops it. The decoders count
// their work here as they go (so a caller, or a test, can see that the bounds held) and ask the
// caller's abort check now and then: at every JPEG scan and row, at every GIF and PNG row, at
// every piece of WebP data, and before and after libheif's one call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace image {

// Asked while a picture is decoded; true stops the decode, which then draws nothing.
using AbortCheck = std::function<bool()>;

struct DecodeWork {
    int32_t scans = 0;         // JPEG scans begun
    uint64_t blockDecodes = 0; // JPEG blocks entropy-decoded, summed over the scans
    uint64_t blocksHeld = 0;   // JPEG blocks held at once for a multi-scan file (0 otherwise)
    // Source pixels decoded: a JPEG's at the DCT scale chosen, a GIF frame's, a PNG's, a WebP's
    // at the size libwebp scaled it to, a HEIF picture's (its thumbnail's when that was drawn).
    uint64_t pixelsDecoded = 0;
    // Bytes of a whole picture held at once: an interlaced PNG's even rows, the picture libwebp
    // or libheif decodes into. 0 when the rows stream through.
    uint64_t pictureBytes = 0;
    bool aborted = false; // the abort check asked the decode to stop
};

class DecodeWatch {
public:
    // The check is asked at most this often: the job's check lets the window handle its
    // messages, which must keep it responsive without taking the decode's time.
    static constexpr std::chrono::milliseconds kPollInterval{50};

    explicit DecodeWatch(const AbortCheck* check = nullptr,
                         std::chrono::milliseconds interval = kPollInterval)
        : check_(check), interval_(interval) {}

    // True when the decode is to stop. The check is asked on the first call, so that an abort
    // already requested stops the decode before any work, and then once per poll interval.
    bool AbortNow() {
        if (work.aborted)
            return true;
        if (check_ == nullptr || !*check_)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (asked_ && now - lastAsked_ < interval_)
            return false;
        asked_ = true;
        lastAsked_ = now;
        work.aborted = (*check_)();
        return work.aborted;
    }

    DecodeWork work;

private:
    const AbortCheck* check_;
    std::chrono::milliseconds interval_;
    bool asked_ = false;
    std::chrono::steady_clock::time_point lastAsked_;
};

} // namespace image
