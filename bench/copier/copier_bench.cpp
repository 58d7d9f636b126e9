// Measures the copier's two hot paths outside a job:
//   copier_bench crc [MiB]            CRC-32 throughput of ChCRC32, zlib, libdeflate and the
//                                      plain 256-word table loop on the same warm buffer
//   copier_bench list-make FILE N     writes a copy-list file of N random entries
//   copier_bench list FILE [LOOKUPS]  loads FILE, looks up LOOKUPS entries (half present, half
//                                      absent), saves it again beside itself; prints the times and
//                                      the peak memory of the process
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libdeflate.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "copier/core/copy_host.h"
#include "copier/core/copy_list.h"
#include "copier/core/copy_list_file.h"
#include "copier/core/crc32.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the steady clock, which does not follow changes to the system time, so a measured span
// cannot come out negative.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Peak resident memory of this process in MiB (VmHWM).
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind with position 0 tests the start of the line alone. strtod then skips the blanks after
    // the label and stops at the unit; the kernel gives kB, so 204800 becomes 200 MiB.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    // Reached when the status file cannot be opened or has no such line: 0 stands for an unknown
    // figure.
    return 0;
}

// Runs `fold` over the buffer until at least `minimum` seconds passed; returns GB/s.
template <typename Fold>
double Throughput(const std::vector<unsigned char>& buffer, double minimum, Fold&& fold,
                  uint32_t& sink) {
    std::size_t rounds = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    // The test comes last, so one whole round is timed even when it alone takes longer than the
    // minimum.
    do {
        // XOR makes every result part of the sink, so the calls cannot be dropped as unused. Equal
        // results cancel in pairs, which does no harm: the sink's value is no measurement.
        sink ^= fold(buffer.data(), buffer.size());
        ++rounds;
        elapsed = Seconds(start);
    } while (elapsed < minimum);
    // Decimal gigabytes, not GiB: ten rounds over 256 MiB in 2 s are 2684354560 bytes, or 1.34
    // GB/s.
    return static_cast<double>(rounds * buffer.size()) / elapsed / 1e9;
}

// Compares the three libraries' results first and times them only when they agree, so a wrong but
// fast CRC gets no figure.
int CrcBench(std::size_t mebibytes) {
    std::vector<unsigned char> buffer(mebibytes << 20);
    // The fixed seed fills the buffer with the same bytes in each run, and filling it also touches
    // all its pages before any timing starts.
    std::mt19937_64 random(1);
    for (auto& b : buffer)
        b = static_cast<unsigned char>(random());
    const copier::ChCRC32 crc;
    uint32_t sink = 0;
    // UpdateCrc works on the raw register, so the caller supplies the all-ones start and the final
    // inversion. zlib and libdeflate do both themselves and start from 0; without the two steps
    // the values could not be compared.
    const uint32_t ours = crc.UpdateCrc(buffer.size(), 0xFFFFFFFFu, buffer.data()) ^ 0xFFFFFFFFu;
    const uint32_t zlibs =
        static_cast<uint32_t>(crc32(0, buffer.data(), static_cast<uInt>(buffer.size())));
    const uint32_t deflates = libdeflate_crc32(0, buffer.data(), buffer.size());
    if (ours != zlibs || ours != deflates) {
        std::fprintf(stderr, "CRC mismatch: %08x %08x %08x\n", ours, zlibs, deflates);
        return 1;
    }
    std::printf("buffer %zu MiB, warm; ChCRC32 fast path: %s\n", mebibytes,
                copier::ChCRC32::FastPathName());
    // The timed calls leave out the final inversion: it is one operation for a whole buffer and
    // does not change the figure.
    const double a = Throughput(
        buffer, 2.0,
        [&](const unsigned char* p, std::size_t n) { return crc.UpdateCrc(n, 0xFFFFFFFFu, p); },
        sink);
    const double b = Throughput(
        buffer, 2.0,
        [&](const unsigned char* p, std::size_t n) { return libdeflate_crc32(0, p, n); }, sink);
    const double c = Throughput(
        buffer, 2.0,
        [&](const unsigned char* p, std::size_t n) {
            return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
        },
        sink);
    const double d = Throughput(
        buffer, 2.0,
        [&](const unsigned char* p, std::size_t n) {
            return crc.UpdateCrcReference(n, 0xFFFFFFFFu, p);
        },
        sink);
    std::printf("crc32 ChCRC32      %7.2f GB/s\n", a);
    std::printf("crc32 libdeflate   %7.2f GB/s\n", b);
    std::printf("crc32 zlib         %7.2f GB/s\n", c);
    std::printf("crc32 table loop   %7.2f GB/s\n", d);
    std::printf("ratio ChCRC32/libdeflate %.2f\n", a / b);
    return sink == 0x5A5A5A5A ? 2 : 0; // keeps the folds from being optimised away
}

// Seeded with a constant, so the same N gives the same entries again and list timings can be
// compared between runs.
int ListMake(const std::string& path, std::size_t count) {
    std::mt19937_64 random(42);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 1;
    for (std::size_t i = 0; i < count; ++i) {
        // One draw serves two fields: the low 32 bits are the CRC, and the shift by 40 leaves 24
        // bits for the size, at most 16777215. Width and height take a draw each and lie between 0
        // and 5999.
        const uint64_t r = random();
        const auto width = static_cast<int32_t>(random() % 6000);
        const auto height = static_cast<int32_t>(random() % 6000);
        const std::string line = copier::FormatCopyListLine(
            {static_cast<uint32_t>(r), static_cast<uint32_t>(r >> 40), width, height});
        std::fwrite(line.data(), 1, line.size(), file);
    }
    // Closing writes out what stdio still holds, so a failure of that last write shows in the exit
    // status.
    return std::fclose(file) == 0 ? 0 : 1;
}

// Lets the list functions run without a job or a display: the callbacks do nothing, so their
// output cannot weigh on the timings, and the questions are answered with empty strings. Only a
// failed allocation is reported.
class QuietHost : public copier::CopyHost {
public:
    void JobStarted(copier::CopyPhase) override {}
    void PhaseStarted(copier::CopyPhase) override {}
    void PhaseEnded(copier::CopyPhase) override {}
    void SourceWalkStarted() override {}
    void FolderGathered(const std::string&) override {}
    void FileStarted(const std::string&) override {}
    void FileTargetChosen(const std::string&) override {}
    void CountersChanged(const copier::CopyCounters&) override {}
    void Progress(int32_t, int32_t) override {}
    void CopyListBusy(copier::CopyListWork) override {}
    void ProcessPendingMessages() override {}
    std::string SourceFolder() override { return {}; }
    std::string DestFolder() override { return {}; }
    void DestFolderMade(const std::string&) override {}
    void AllocationFailed() override { std::fprintf(stderr, "out of memory\n"); }
    std::string AskSaveCopyListPath() override { return {}; }
    void CopyFailures(const copier::CopyFailureList&) override {}
};

int ListBench(const std::string& path, std::size_t lookups) {
    QuietHost host;
    copier::CopyList list;
    copier::CopyCounters counters;
    auto start = Clock::now();
    if (copier::LoadCopyList(path, list, counters, host) != copier::CopyListFileStatus::Done)
        return 1;
    const double load = Seconds(start);

    // Half the lookups ask for entries the list holds, half for entries it does not.
    std::vector<copier::CopyListEntry> present;
    // Takes entries bucket by bucket until half the lookups are covered. The inner test is needed
    // because one bucket can hold more entries than are still wanted; a short list leaves fewer
    // than half.
    for (std::size_t b = 0; b < copier::CopyList::kBucketCount && present.size() < lookups / 2; ++b)
        for (const copier::CopyListEntry& e : list.Bucket(b))
            if (present.size() < lookups / 2)
                present.push_back(e);
    std::mt19937_64 random(7);
    // The entries were gathered in bucket order. Looked up in that order, neighbouring buckets
    // would follow each other and the processor's cache would flatter the result.
    std::shuffle(present.begin(), present.end(), random);
    std::size_t found = 0;
    start = Clock::now();
    // Even rounds take the present entries in turn (round 0 entry 0, round 2 entry 1); odd rounds,
    // and even ones past the last present entry, ask for a made-up one. Its width and height of -7
    // lie outside the 0 to 5999 that list-make writes.
    for (std::size_t i = 0; i < lookups; ++i) {
        if (i % 2 == 0 && i / 2 < present.size())
            found += list.FindInCopyList(present[i / 2]) ? 1 : 0;
        else
            found += list.FindInCopyList({static_cast<uint32_t>(random()), 1, -7, -7}) ? 1 : 0;
    }
    const double lookup = Seconds(start);

    start = Clock::now();
    const std::string saved = path + ".saved";
    if (copier::SaveCopyList(saved, list, host) != copier::CopyListFileStatus::Done)
        return 1;
    const double save = Seconds(start);
    std::printf("entries %zu\n", list.Count());
    std::printf("load    %.2f s\n", load);
    std::printf("lookups %zu in %.3f s (%.0f ns each, %zu found)\n", lookups, lookup,
                lookup / static_cast<double>(lookups) * 1e9, found);
    std::printf("save    %.2f s (synced to disk)\n", save);
    // Read after the save, so the peak covers loading, the lookup sample and saving together.
    std::printf("peak memory %.0f MiB\n", PeakMiB());
    std::remove(saved.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    // strtoul reads text that does not start with a number as 0.
    if (what == "crc")
        return CrcBench(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 256);
    if (what == "list-make" && argc > 3)
        return ListMake(argv[2], std::strtoul(argv[3], nullptr, 10));
    if (what == "list" && argc > 2)
        return ListBench(argv[2], argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000000);
    // An unknown command and one with too few operands both end here.
    std::fprintf(stderr,
                 "usage: copier_bench crc [MiB] | list-make FILE N | list FILE [LOOKUPS]\n");
    return 2;
}
