// look_alike_bench: the look-alike check's figures.
//   look_alike_bench lookup N [QUERIES [JOB_ADDS]]  N random fingerprints (a tenth of them near earlier
//       ones, as re-saved pictures are), then QUERIES lookups at distances 4, 8, 12 and 16: the
//       time per lookup through the index and through a scan of all; then, as a copy job on that
//       list does, JOB_ADDS (default 200000) lookups at distance 8 each followed by the new
//       fingerprint's addition; and the peak memory.
//   look_alike_bench print FILE...       the fingerprint of each file ("-" when it cannot be
//       decoded), as "HEX<TAB>path" lines, for bench/copier/look_alike_eval.py.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <vector>

#include "copier/core/look_alike_index.h"
#include "image/codec/fingerprint.h"
#include "image/probe/image_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

// The processor time this thread has used, in seconds: on a machine shared with other work the
// wall clock counts the time spent waiting for a processor as well.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// This thread's page faults so far (minor and major): a lookup that takes a fault spends the
// kernel's time on it, which its processor time counts.
long ThreadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// "slowest X us, 99th percentile Y us" of the times given, in seconds.
std::string Slowest(std::vector<double> times) {
    if (times.empty())
        return "none";
    std::sort(times.begin(), times.end());
    const double p99 = times[times.size() * 99 / 100];
    char text[96];
    std::snprintf(text, sizeof text, "slowest %.1f us, 99th percentile %.1f us", times.back() * 1e6,
                  p99 * 1e6);
    return text;
}

int Lookup(std::size_t count, std::size_t queries, std::size_t jobAdds) {
    std::mt19937_64 random(2026);
    copier::LookAlikeIndex index;
    index.Reserve(count);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        uint64_t print = random();
        if (i % 10 == 9) {
            print = index.Fingerprint(static_cast<uint32_t>(random() % i));
            for (int flips = static_cast<int>(random() % 10); flips > 0; --flips)
                print ^= uint64_t{1} << (random() % 64);
        }
        index.Add(print);
    }
    std::printf("fingerprints %zu, added in %.2f s\n", count,
                std::chrono::duration<double>(Clock::now() - start).count());
    // The first lookup sorts the tables; timed apart from the lookups proper.
    const double sortStart = ThreadSeconds();
    (void)index.Near(0, 0);
    std::printf("tables sorted in %.2f s (processor time)\n", ThreadSeconds() - sortStart);
    for (const int distance : {4, 8, 12, 16}) {
        std::size_t found = 0;
        std::vector<double> times;
        const double begin = ThreadSeconds();
        for (std::size_t q = 0; q < queries; ++q) {
            // Half the queries are near a stored fingerprint, half are new pictures.
            uint64_t query = q % 2 ? random() : index.Fingerprint(static_cast<uint32_t>(random() % count));
            for (int flips = static_cast<int>(q % 6); q % 2 == 0 && flips > 0; --flips)
                query ^= uint64_t{1} << (random() % 64);
            const double one = ThreadSeconds();
            found += index.Near(query, distance).size();
            times.push_back(ThreadSeconds() - one);
        }
        const double each = (ThreadSeconds() - begin) / static_cast<double>(queries);
        std::printf("distance %2d: %.1f us processor time per lookup (%s), %zu found\n", distance,
                    each * 1e6, Slowest(times).c_str(), found);
    }
    // A job copying new pictures looks each up, then adds it: the fingerprints added since the
    // tables were made are looked up with them.
    {
        const std::size_t adds = jobAdds;
        std::vector<double> times;
        double total = 0;
        std::size_t found = 0;
        long faulting = 0, faults = 0; // lookups that took a page fault, and the faults
        double slowest = 0;
        long slowestFaults = 0;
        std::size_t slowestAt = 0;
        double adding = 0, slowestAdd = 0;
        for (std::size_t q = 0; q < adds; ++q) {
            const uint64_t query = random();
            const long faultsBefore = ThreadFaults();
            const double one = ThreadSeconds();
            found += index.Near(query, 8).size();
            const double took = ThreadSeconds() - one;
            const long taken = ThreadFaults() - faultsBefore;
            faulting += taken > 0;
            faults += taken;
            if (took > slowest)
                slowest = took, slowestFaults = taken, slowestAt = q;
            total += took;
            times.push_back(took);
            const double addStart = ThreadSeconds();
            index.Add(query);
            const double added = ThreadSeconds() - addStart;
            adding += added;
            slowestAdd = std::max(slowestAdd, added);
        }
        std::printf("job: %zu lookups at distance 8, each then added: %.1f us processor time per "
                    "lookup (%s), %zu found\n",
                    adds, total / static_cast<double>(std::max<std::size_t>(adds, 1)) * 1e6,
                    Slowest(times).c_str(), found);
        std::printf("job: the slowest was lookup %zu, with %ld page faults; %ld lookups took %ld "
                    "page faults in all; the additions took %.1f us each (slowest %.1f us)\n",
                    slowestAt, slowestFaults, faulting, faults,
                    adding / static_cast<double>(std::max<std::size_t>(adds, 1)) * 1e6,
                    slowestAdd * 1e6);
    }
    const double scanStart = ThreadSeconds();
    std::size_t scanned = 0;
    for (int q = 0; q < 5; ++q)
        scanned += index.NearByScan(random(), 8).size();
    std::printf("scan of all at distance 8: %.1f ms per lookup (%zu found)\n",
                (ThreadSeconds() - scanStart) / 5 * 1e3,
                scanned);
    std::printf("peak memory %.0f MiB\n", PeakMiB());
    return 0;
}

int Print(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const image::ProbeResult probe =
            image::ProbeImage(argv[i], image::GifAnimationSearch::Skip, image::ImageTypes::More);
        const std::optional<uint64_t> print = image::FingerprintImageFile(argv[i], probe);
        if (print)
            std::printf("%016" PRIx64 "\t%s\n", *print, argv[i]);
        else
            std::printf("-\t%s\n", argv[i]);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "lookup" && argc > 2)
        return Lookup(std::strtoul(argv[2], nullptr, 10),
                      argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 500,
                      argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 200000);
    if (what == "print")
        return Print(argc, argv);
    std::fprintf(stderr, "usage: look_alike_bench lookup N [QUERIES [JOB_ADDS]] | print FILE...\n");
    return 2;
}
