// Sources that change while a job runs: every entry the job registers must describe the bytes of
// a copy in the destination, and every copy must have its entry, however the sources change
// between their checks and their copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "copier/core/copy_job.h"
#include "job_fixture.h"
#include "recording_host.h"
#include "image/probe/image_probe.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CopyJob;
using copier::CopyListEntry;
using copier::FailureStep;
using copier::JobKind;
using copier::JobOutcome;
using copiertest::JpegBytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// The key a file's bytes have, worked out apart from the copier: zlib's CRC-32, the byte count,
// and for the image job the pixel size the probe reads.
CopyListEntry KeyOf(const std::string& path, JobKind kind) {
    const std::string bytes = ReadFile(path);
    CopyListEntry key{static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                  static_cast<uInt>(bytes.size()))),
                      static_cast<uint32_t>(bytes.size()), 0, 0};
    if (kind == JobKind::ImageJob) {
        const image::ProbeResult image = image::ProbeImage(path);
        if (image.kind != image::ImageKind::NotAnImage) {
            key.Width = image.width;
            key.Height = image.height;
        }
    }
    return key;
}

std::vector<CopyListEntry> Sorted(std::vector<CopyListEntry> keys) {
    std::sort(keys.begin(), keys.end(), [](const CopyListEntry& a, const CopyListEntry& b) {
        return std::tie(a.Crc, a.Size, a.Width, a.Height) <
               std::tie(b.Crc, b.Size, b.Width, b.Height);
    });
    return keys;
}

std::vector<CopyListEntry> ListEntries(const CopyJob& job) {
    std::vector<CopyListEntry> entries;
    for (std::size_t b = 0; b < copier::CopyList::kBucketCount; ++b)
        for (const CopyListEntry& e : job.List().Bucket(b))
            entries.push_back(e);
    return Sorted(entries);
}

std::vector<CopyListEntry> DestinationKeys(const std::string& dest, JobKind kind) {
    std::vector<CopyListEntry> keys;
    for (const std::string& file : copiertest::FilesUnder(dest))
        keys.push_back(KeyOf(dest + "/" + file, kind));
    return Sorted(keys);
}

std::string Text(const CopyListEntry& e) {
    return copier::FormatCopyListLine(e);
}

// The list holds exactly the keys of the copies: no entry without its copy, no copy without its
// entry, each as often as the other.
void ExpectListMatchesDestination(const CopyJob& job, const std::string& dest, JobKind kind) {
    const auto entries = ListEntries(job);
    const auto copies = DestinationKeys(dest, kind);
    EXPECT_EQ(entries.size(), copies.size());
    std::vector<std::string> a, b;
    for (const auto& e : entries)
        a.push_back(Text(e));
    for (const auto& e : copies)
        b.push_back(Text(e));
    EXPECT_EQ(a, b) << "list entries (left) and copies (right) differ";
}

using copiertest::JobFixture;

struct HookReset {
    ~HookReset() { copier::SetFileCopyFaultHook(nullptr); }
};

// A change made to the source while its copy is under way (after the first block went in):
// the copy holds bytes its checks never saw, so it is taken back and the file reported; the next
// job copies the file as it now is.
TEST(ChangingSourceTest, ASourceChangedDuringItsCopyIsReportedNotRegisteredAndCopiedNextTime) {
    enum class Change { Append, RewriteInPlace };
    struct Case {
        JobKind kind;
        Change change;
    };
    const Case cases[] = {{JobKind::ImageJob, Change::Append},
                          {JobKind::ImageJob, Change::RewriteInPlace},
                          {JobKind::OtherFilesJob, Change::Append},
                          {JobKind::OtherFilesJob, Change::RewriteInPlace}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.change));
        JobFixture f;
        HookReset reset;
        f.job.Settings().ImageCopy = c.kind == JobKind::ImageJob;
        f.job.Settings().SearchExtensions = {"jpg"};
        const std::string source = f.host.source + "/a/big.jpg";
        const std::string before = JpegBytes(300, 300, std::string(700 * 1024, 'a'));
        WriteFile(source, before);
        WriteFile(f.host.source + "/a/steady.jpg", JpegBytes(300, 300, "steady"));
        bool changed = false;
        copier::SetFileCopyFaultHook([&](const std::string&, long long copied) {
            if (changed || copied <= 0 || ReadFile(source) != before)
                return 0;
            changed = true;
            if (c.change == Change::Append) {
                // Still a JPEG afterwards: it ends in FF D9 again.
                const int fd = ::open(source.c_str(), O_WRONLY | O_APPEND);
                EXPECT_EQ(::write(fd, "more\xFF\xD9", 6), 6);
                ::close(fd);
            } else {
                std::string after = before;
                after[after.size() - 10] = 'Z'; // same size, a byte not yet copied
                WriteFile(source, after);
            }
            return 0;
        });
        const auto result = f.job.RunCopyJob(c.kind, false);
        copier::SetFileCopyFaultHook(nullptr);
        ASSERT_TRUE(changed);
        EXPECT_EQ(result.outcome, JobOutcome::CopiesFailed);
        ASSERT_EQ(result.failures.Count(), 1);
        EXPECT_EQ(result.failures.Named()[0].path, source);
        EXPECT_EQ(result.failures.Named()[0].step, FailureStep::Changed);
        EXPECT_EQ(f.job.Counters().CopyCount, 1); // steady.jpg only
        EXPECT_EQ(f.job.Counters().FolderFileCount, 1);
        EXPECT_EQ(f.job.Counters().CopyListCount, 1);
        EXPECT_EQ(copiertest::FilesUnder(f.host.dest).size(), 1u) << "the changed copy stayed";
        ExpectListMatchesDestination(f.job, f.host.dest, c.kind);

        // Settled, the file is copied as it now is and registered under its present key.
        const auto again = f.job.RunCopyJob(c.kind, false);
        EXPECT_EQ(again.outcome, JobOutcome::Completed);
        EXPECT_EQ(f.job.Counters().CopyCount, 1);
        EXPECT_EQ(f.job.Counters().SkipCount, 1);
        EXPECT_TRUE(f.job.FindInCopyList(KeyOf(source, c.kind)));
        ExpectListMatchesDestination(f.job, f.host.dest, c.kind);
    }
}

// Real changes from another thread while a job runs over many files: each file flips between two
// versions of different size and pixel size (replaced whole by a rename, or rewritten in place),
// or grows. Whatever the timing, the list matches the destination after the job; and once the
// sources have settled, a second job leaves every source's present version registered with a
// copy of exactly its bytes.
TEST(ChangingSourceTest, SourcesChangingThroughoutAJobNeverGetAnEntryThatIsNotTheirCopy) {
    enum class Change { SwapByRename, SwapInPlace, Append };
    constexpr int kFiles = 150;
    for (const Change change : {Change::SwapByRename, Change::SwapInPlace, Change::Append}) {
        SCOPED_TRACE(static_cast<int>(change));
        JobFixture f;
        f.job.Settings().CopyFilesInFolder = 40;
        std::vector<std::string> paths;
        std::vector<std::string> versionA;
        std::vector<std::string> versionB;
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(i);
            paths.push_back(f.host.source + "/f" + std::to_string(i % 3) + "/img" + n + ".jpg");
            versionA.push_back(JpegBytes(300, 300, "A" + n + std::string(40000 + i * 97, 'a')));
            versionB.push_back(JpegBytes(420, 360, "B" + n + std::string(52000 + i * 89, 'b')));
            WriteFile(paths.back(), versionA.back());
        }
        std::atomic<bool> stop{false};
        std::atomic<long> changes{0};
        std::thread changer([&] {
            for (int round = 0; !stop; ++round) {
                for (int i = 0; i < kFiles && !stop; ++i) {
                    const std::string& next = round % 2 ? versionA[i] : versionB[i];
                    switch (change) {
                    case Change::SwapByRename: {
                        // A hidden name is never listed.
                        const std::string temporary =
                            f.host.source + "/f" + std::to_string(i % 3) + "/.swap";
                        WriteFile(temporary, next);
                        ::rename(temporary.c_str(), paths[i].c_str());
                        break;
                    }
                    case Change::SwapInPlace:
                        WriteFile(paths[i], next);
                        break;
                    case Change::Append: {
                        // Ending in FF D9, the file stays a JPEG between appends.
                        const int fd = ::open(paths[i].c_str(), O_WRONLY | O_APPEND);
                        if (fd >= 0) {
                            (void)!::write(fd, "0123456789ab\xFF\xD9", 14);
                            ::close(fd);
                        }
                        break;
                    }
                    }
                    ++changes;
                }
            }
        });
        // The job starts once every file has changed at least once.
        while (changes < kFiles)
            std::this_thread::yield();
        const long before = changes;
        const auto during = f.job.RunCopyJob(JobKind::ImageJob, false);
        const long changedDuringJob = changes - before;
        stop = true;
        changer.join();
        EXPECT_GT(changedDuringJob, 0);
        for (const auto& failure : during.failures.Named())
            EXPECT_EQ(failure.step, FailureStep::Changed) << failure.path << " " << failure.reason;
        ExpectListMatchesDestination(f.job, f.host.dest, JobKind::ImageJob);
        EXPECT_EQ(f.job.Counters().CopyListCount,
                  static_cast<int32_t>(copiertest::FilesUnder(f.host.dest).size()));

        const auto after = f.job.RunCopyJob(JobKind::ImageJob, false);
        EXPECT_EQ(after.outcome, JobOutcome::Completed);
        ExpectListMatchesDestination(f.job, f.host.dest, JobKind::ImageJob);
        const auto copies = DestinationKeys(f.host.dest, JobKind::ImageJob);
        for (const std::string& path : paths) {
            const CopyListEntry key = KeyOf(path, JobKind::ImageJob);
            EXPECT_TRUE(std::binary_search(copies.begin(), copies.end(), key,
                                           [](const CopyListEntry& a, const CopyListEntry& b) {
                                               return std::tie(a.Crc, a.Size, a.Width, a.Height) <
                                                      std::tie(b.Crc, b.Size, b.Width, b.Height);
                                           }))
                << path << " has no copy of its present version";
        }
    }
}

} // namespace
