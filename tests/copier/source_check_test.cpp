// The check before copying and the source hints: the check judges every file as the copy job
// does (the same walk, checks and decision) and writes nothing; the hints spare a re-run the
// reads of unchanged files, and a file whose facts changed in any way is read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "copier/core/copy_job.h"
#include "copier/core/copy_list_file.h"
#include "copier/core/file_check.h"
#include "copier/core/source_hints.h"
#include "job_fixture.h"
#include "recording_host.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using copier::CheckedFile;
using copier::CheckedReason;
using copier::CheckedVerdict;
using copier::CopyJob;
using copier::JobKind;
using copier::SourceHints;
using copiertest::GifBytes;
using copiertest::JpegBytes;
using testsupport::MakeFolders;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

using Fixture = copiertest::JobFixture;

// Every file under `root` (folders too) with its bytes, to tell that nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string())
                                                               : std::string("<folder>");
    return files;
}

std::vector<std::string> Described(const std::vector<CheckedFile>& files,
                                   const std::string& source) {
    std::vector<std::string> lines;
    for (const CheckedFile& f : files)
        lines.push_back(f.path.substr(source.size() + 1) + " " +
                        copier::CheckedVerdictName(f.verdict) + " " +
                        copier::CheckedReasonName(f.reason));
    return lines;
}

void MakeTree(const std::string& src) {
    WriteFile(src + "/top.jpg", JpegBytes(500, 500, "top")); // in the source itself: not looked at
    WriteFile(src + "/a/big1.jpg", JpegBytes(300, 300, "one"));
    WriteFile(src + "/a/big2.gif", GifBytes(250, 400, "two"));
    WriteFile(src + "/a/huge.jpg", JpegBytes(3000, 300, "three"));
    WriteFile(src + "/a/small.jpg", JpegBytes(100, 100, "four"));
    WriteFile(src + "/a/text.jpg", "just text");
    WriteFile(src + "/a/index.html", "<html>");
    WriteFile(src + "/a/README", JpegBytes(300, 300, "readme"));
    WriteFile(src + "/b/again.jpg", JpegBytes(300, 300, "one"));
    WriteFile(src + "/b/known.jpg", JpegBytes(400, 400, "known"));
}

TEST(SourceCheck, JudgesEachFileAsTheCopyJobWouldAndChangesNothing) {
    Fixture f;
    MakeTree(f.host.source);
    // A list that already holds known.jpg.
    {
        Fixture first;
        WriteFile(first.host.source + "/x/known.jpg", JpegBytes(400, 400, "known"));
        first.host.saveAnswer = f.dir / "l.FLS";
        first.job.RunCopyJob(JobKind::ImageJob, true);
    }
    ASSERT_EQ(f.job.LoadCopyList(f.dir / "l.FLS"), copier::CopyListFileStatus::Done);
    const auto before = Snapshot(f.dir.Path());

    std::vector<CheckedFile> seen;
    const copier::SourceCheckResult result =
        f.job.RunSourceCheck(JobKind::ImageJob, [&](const CheckedFile& c) { seen.push_back(c); });
    EXPECT_EQ(result.outcome, copier::CheckOutcome::Completed);
    EXPECT_EQ(Described(seen, f.host.source),
              (std::vector<std::string>{
                  "a/index.html left-out excluded-extension",
                  "a/README left-out no-extension",
                  "a/big1.jpg new ",
                  "a/big2.gif new ",
                  "a/huge.jpg left-out error-size",
                  "a/small.jpg left-out size-rule",
                  "a/text.jpg left-out not-image",
                  "b/again.jpg known same-as-earlier-file",
                  "b/known.jpg known in-copy-list",
              }));
    EXPECT_TRUE(seen[2].hasKey);
    EXPECT_EQ(seen[2].key.Size, JpegBytes(300, 300, "one").size());
    EXPECT_EQ(seen[2].key.Width, 300);
    EXPECT_EQ(seen[2].key, seen[7].key);
    EXPECT_EQ(seen[5].width, 100); // the probe's size is told for a file the size rule left out
    EXPECT_EQ(result.sourceOwnFiles, 1);
    EXPECT_EQ(Snapshot(f.dir.Path()), before);

    // The copy job on the same tree: its counters are the check's.
    const copier::SourceCheckCounts counts = result.counts;
    f.job.RunCopyJob(JobKind::ImageJob, false);
    EXPECT_EQ(f.job.Counters().CopyCount, counts.NewCount);
    EXPECT_EQ(f.job.Counters().SkipCount, counts.KnownCount);
    EXPECT_EQ(f.job.Counters().ScanCount, counts.ScanCount);
    EXPECT_EQ(f.job.Counters().NotCopiedCount, counts.NotCopiedCount);
    EXPECT_EQ(f.job.Counters().OutOfSizeCount, counts.OutOfSizeCount);
    EXPECT_EQ(f.job.Counters().ErrorSizeCount, counts.ErrorSizeCount);

    // Afterwards nothing is new.
    seen.clear();
    const auto after = f.job.RunSourceCheck(JobKind::ImageJob, [&](const CheckedFile& c) {
        seen.push_back(c);
    });
    EXPECT_EQ(after.counts.NewCount, 0);
    EXPECT_EQ(after.counts.KnownCount, 4);
}

TEST(SourceCheck, OtherFilesJobAndAKilledJobsJournal) {
    Fixture f;
    f.job.Settings().SearchExtensions = {"zip"};
    WriteFile(f.host.source + "/a/one.zip", "one");
    WriteFile(f.host.source + "/a/two.zip", "two");
    WriteFile(f.host.source + "/a/note.txt", "note");
    // A journal beside the INI from a killed list-mode job that registered two.zip: the next
    // job takes it in, so the check counts the file as known (and leaves the journal).
    copier::CopyListEntry two{0, 3, 0, 0};
    {
        Fixture other;
        other.job.Settings().SearchExtensions = {"zip"};
        WriteFile(other.host.source + "/x/two.zip", "two");
        std::vector<CheckedFile> probe;
        other.job.RunSourceCheck(JobKind::OtherFilesJob,
                                 [&](const CheckedFile& c) { probe.push_back(c); });
        ASSERT_EQ(probe.size(), 1u);
        two = probe[0].key;
    }
    const std::string journal = copier::JournalPathFor(f.dir / "mirvane.INI");
    WriteFile(journal, copier::FormatJournalLine(two, 1, 0, ""));
    const auto before = Snapshot(f.dir.Path());
    std::vector<CheckedFile> seen;
    const auto result = f.job.RunSourceCheck(JobKind::OtherFilesJob,
                                             [&](const CheckedFile& c) { seen.push_back(c); });
    EXPECT_EQ(Described(seen, f.host.source),
              (std::vector<std::string>{"a/note.txt left-out not-on-search-list",
                                        "a/one.zip new ", "a/two.zip known in-copy-list"}));
    EXPECT_EQ(result.counts.ExcludedCount, 1);
    EXPECT_EQ(Snapshot(f.dir.Path()), before);
}

// --- Source hints -------------------------------------------------------------------------

struct HintsFixture : Fixture {
    HintsFixture() {
        SourceHints::SetSettleNsForTests(0);
        job.Settings().SourceHints = true;
        host.saveAnswer = dir / "l.FLS";
        job.SetPlannedCopyList(dir / "l.FLS");
    }
    ~HintsFixture() { SourceHints::SetSettleNsForTests(SourceHints::kSettleNs); }
    // Runs a job and gives how many files its checks read.
    uint64_t Run(JobKind kind = JobKind::ImageJob) {
        const uint64_t before = copier::FilesReadByChecks();
        job.RunCopyJob(kind, false);
        return copier::FilesReadByChecks() - before;
    }
};

TEST(SourceHints, ARerunReadsOnlyWhatChanged) {
    HintsFixture f;
    MakeTree(f.host.source);
    EXPECT_EQ(f.Run(), 7u);
    ASSERT_TRUE(fs::exists(f.dir / "l.FLS.hints"));
    const std::string list = ReadFile(f.dir / "l.FLS");
    EXPECT_EQ(f.Run(), 0u);
    EXPECT_EQ(f.job.Counters().SkipCount, 4);
    EXPECT_EQ(f.job.Counters().NotCopiedCount, 1);
    EXPECT_EQ(f.job.Counters().OutOfSizeCount, 1);
    EXPECT_EQ(f.job.Counters().ErrorSizeCount, 1);
    EXPECT_EQ(ReadFile(f.dir / "l.FLS"), list);

    // Settings that need what a hint does not hold read those files: the small image is now
    // wanted, and its key was never taken.
    f.job.Settings().CopyImageSize = 50;
    EXPECT_EQ(f.Run(), 1u);
    EXPECT_EQ(f.job.Counters().CopyCount, 1);

    // Without the hint file the job reads everything again and finds the same.
    fs::remove(f.dir / "l.FLS.hints");
    EXPECT_EQ(f.Run(), 7u);
    EXPECT_EQ(f.job.Counters().CopyCount, 0);
    EXPECT_EQ(f.job.Counters().SkipCount, 5);
    const std::string longer = ReadFile(f.dir / "l.FLS");
    EXPECT_EQ(std::count(longer.begin(), longer.end(), '\n'),
              std::count(list.begin(), list.end(), '\n') + 1); // small.jpg's entry
}

// The hint file is read from the moment the job's first list is loaded; the job takes that read
// only while the file is as it was when the read began.
TEST(SourceHints, TheHintsReadWithTheListAreTakenOnlyWhileTheirFileIsUnchanged) {
    struct Case {
        const char* change;
        uint64_t read; // files the re-run reads
    };
    const Case cases[] = {{"none", 0}, {"removed", 7}, {"replaced by another job's", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        HintsFixture first;
        MakeTree(first.host.source);
        ASSERT_EQ(first.Run(), 7u);
        const std::string hintFile = first.dir / "l.FLS.hints";
        const std::string noted = ReadFile(hintFile);
        // A fresh job on the same INI, source and list, as a new process would make.
        copiertest::RecordingHost host;
        host.source = first.host.source;
        host.dest = first.host.dest;
        host.saveAnswer = first.dir / "l.FLS";
        shared::TProfile profile;
        profile.SetFileName(first.dir / "mirvane.INI");
        copier::CopyJob job(host, profile);
        job.LoadSettings();
        job.Settings() = first.job.Settings();
        job.SetPlannedCopyList(first.dir / "l.FLS");
        ASSERT_EQ(job.LoadCopyList(first.dir / "l.FLS"), copier::CopyListFileStatus::Done);
        if (std::string(c.change) == "removed") {
            fs::remove(hintFile);
        } else if (std::string(c.change) != "none") {
            // Written anew (another inode) with what another job noted: the same facts.
            fs::remove(hintFile);
            WriteFile(hintFile, noted);
        }
        const uint64_t before = copier::FilesReadByChecks();
        job.RunCopyJob(JobKind::ImageJob, false);
        EXPECT_EQ(copier::FilesReadByChecks() - before, c.read);
        EXPECT_EQ(job.Counters().SkipCount, 4);
        EXPECT_EQ(ReadFile(hintFile), noted);
    }
}

TEST(SourceHints, AFileRewrittenWithItsOldSizeAndTimeIsReadAgain) {
    HintsFixture f;
    const std::string path = f.host.source + "/a/photo.jpg";
    WriteFile(path, JpegBytes(300, 300, "old1"));
    WriteFile(f.dir / "ref", "");
    EXPECT_EQ(f.Run(), 1u);
    struct stat was {};
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    // Other bytes of the same size, and the old modification time put back (as touch -r does).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFile(path, JpegBytes(300, 300, "new1"));
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    ASSERT_EQ(now.st_size, was.st_size);
    ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    ASSERT_EQ(now.st_ino, was.st_ino);
    ASSERT_NE(now.st_ctim.tv_nsec + now.st_ctim.tv_sec * 1'000'000'000,
              was.st_ctim.tv_nsec + was.st_ctim.tv_sec * 1'000'000'000);
    EXPECT_EQ(f.Run(), 1u);
    EXPECT_EQ(f.job.Counters().CopyCount, 1); // the new bytes are a new file
    EXPECT_EQ(f.job.Counters().SkipCount, 0);
}

TEST(SourceHints, EveryFactMustMatch) {
    TempFolder dir;
    WriteFile(dir / "f", "bytes");
    const copier::FileFacts facts = copier::FactsOf(dir / "f");
    ASSERT_TRUE(facts.known);
    SourceHints::SetSettleNsForTests(0);
    copier::SourceHint hint;
    hint.facts = facts;
    hint.digested = true;
    hint.crc = 7;
    hint.size = 5;
    SourceHints noted;
    noted.Note(dir / "f", hint);
    ASSERT_TRUE(noted.Save(dir / "h", ""));
    SourceHints::SetSettleNsForTests(SourceHints::kSettleNs);
    SourceHints hints;
    ASSERT_EQ(hints.Load(dir / "h"), SourceHints::LoadStatus::Loaded);
    ASSERT_NE(hints.Find(dir / "f", facts), nullptr);
    EXPECT_EQ(hints.Find(dir / "f", facts)->crc, 7u);
    EXPECT_EQ(hints.Find(dir / "g", facts), nullptr);
    struct Case {
        const char* name;
        void (*change)(copier::FileFacts&);
    };
    const Case cases[] = {
        {"device", [](copier::FileFacts& x) { ++x.device; }},
        {"inode", [](copier::FileFacts& x) { ++x.inode; }},
        {"size", [](copier::FileFacts& x) { ++x.size; }},
        {"modified", [](copier::FileFacts& x) { ++x.modifiedNs; }},
        {"changed", [](copier::FileFacts& x) { ++x.changedNs; }},
        {"unknown", [](copier::FileFacts& x) { x.known = false; }},
    };
    for (const Case& c : cases) {
        copier::FileFacts other = facts;
        c.change(other);
        EXPECT_EQ(hints.Find(dir / "f", other), nullptr) << c.name;
    }

    // A file changed in the moment it was looked at is not noted.
    SourceHints fresh;
    fresh.Note(dir / "f", hint);
    EXPECT_EQ(fresh.NotedCount(), 0u);
}

// A whole hint file as the earlier version wrote it (one line per file with its full path),
// naming `path` with its facts as they are: it must be ignored, not misread.
std::string EarlierLayoutHints(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    const auto ns = [](const struct timespec& t) {
        return std::to_string(static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec);
    };
    std::string text = "MirvaneHints 1\n" + std::to_string(st.st_dev) + ' ' +
                       std::to_string(st.st_ino) + ' ' + std::to_string(st.st_size) + ' ' +
                       ns(st.st_mtim) + ' ' + ns(st.st_ctim) + " 1 0 300 300 1 7 " +
                       std::to_string(st.st_size) + '\t' + path + '\n';
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                              static_cast<uInt>(text.size()));
    return text + "End 1 " + std::to_string(crc) + '\n';
}

// A hint file that is not read whole is ignored and written anew. A damaged one is named to the
// user; one of another version (the earlier layout an existing setup holds, or a later
// program's) is not misread and not called damaged, as nothing is lost but one run's speed.
TEST(SourceHints, AHintFileNotReadWholeIsWrittenAnew) {
    HintsFixture f;
    MakeTree(f.host.source);
    f.Run();
    const std::string hints = ReadFile(f.dir / "l.FLS.hints");
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
    };
    std::string flipped = hints;
    flipped[hints.size() / 2] ^= 1;
    const Case cases[] = {
        {"cut short", hints.substr(0, hints.size() / 2), true},
        {"a byte changed", flipped, true},
        {"empty", "", true},
        {"a later version", "MirvaneHints 9\n" + hints.substr(hints.find('\n') + 1), false},
        {"the earlier layout, whole", EarlierLayoutHints(f.host.source + "/a/big1.jpg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(f.dir / "l.FLS.hints", c.bytes);
        f.host.events.clear();
        EXPECT_EQ(f.Run(), 7u);
        EXPECT_EQ(f.host.EventsStartingWith("hints ignored"),
                  c.damaged ? std::vector<std::string>{"hints ignored " + f.dir / "l.FLS.hints"}
                            : std::vector<std::string>{});
        EXPECT_EQ(f.job.Counters().SkipCount, 4);
        EXPECT_EQ(ReadFile(f.dir / "l.FLS.hints"), hints); // written anew, in this layout
        EXPECT_EQ(f.Run(), 0u);
    }
}

// A file as it lies on the disk: which file, and when it was last written or changed.
struct Stamp {
    ino_t inode = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

TEST(SourceHints, AnUnchangedRerunWritesNeitherItsHintsNorItsList) {
    HintsFixture f;
    MakeTree(f.host.source);
    f.Run();
    const std::string list = f.dir / "l.FLS";
    const std::string hints = f.dir / "l.FLS.hints";
    const Stamp listWas = StampOf(list);
    const Stamp hintsWas = StampOf(hints);
    const std::string hintText = ReadFile(hints);
    ASSERT_NE(listWas.inode, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Nothing changed: both files stay as they are, and the save still counts as done.
    EXPECT_EQ(f.Run(), 0u);
    EXPECT_EQ(StampOf(list), listWas);
    EXPECT_EQ(StampOf(hints), hintsWas);
    EXPECT_EQ(f.job.RunCopyJob(JobKind::ImageJob, false).saveStatus,
              copier::CopyListFileStatus::Done);
    EXPECT_EQ(StampOf(list), listWas);
    EXPECT_FALSE(fs::exists(copier::JournalPathFor(list)));

    // A job on the list loaded afresh from its file: the same.
    {
        copiertest::RecordingHost host;
        host.source = f.host.source;
        host.dest = f.host.dest;
        host.saveAnswer = list;
        shared::TProfile profile;
        profile.SetFileName(f.dir / "mirvane.INI");
        CopyJob job{host, profile};
        job.LoadSettings();
        job.Settings().SourceHints = true;
        ASSERT_EQ(job.LoadCopyList(list), copier::CopyListFileStatus::Done);
        const uint64_t before = copier::FilesReadByChecks();
        EXPECT_EQ(job.RunCopyJob(JobKind::ImageJob, false).saveStatus,
                  copier::CopyListFileStatus::Done);
        EXPECT_EQ(copier::FilesReadByChecks() - before, 0u);
        EXPECT_EQ(job.Counters().SkipCount, 4);
        EXPECT_EQ(StampOf(list), listWas);
        EXPECT_EQ(StampOf(hints), hintsWas);
    }

    // A new file: both are written, the list with its entry, the hints with its hint.
    WriteFile(f.host.source + "/b/new.jpg", JpegBytes(300, 300, "new"));
    EXPECT_EQ(f.Run(), 1u);
    EXPECT_EQ(f.job.Counters().CopyCount, 1);
    EXPECT_NE(StampOf(list), listWas);
    EXPECT_NE(StampOf(hints), hintsWas);
    EXPECT_EQ(ReadFile(list), copier::FormatCopyList(f.job.List()));
    EXPECT_NE(ReadFile(hints), hintText);

    // A file gone: its hint is dropped, so the hints are written though the list is not.
    const Stamp listNow = StampOf(list);
    const Stamp hintsNow = StampOf(hints);
    fs::remove(f.host.source + "/a/text.jpg");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(f.Run(), 0u);
    EXPECT_EQ(StampOf(list), listNow);
    EXPECT_NE(StampOf(hints), hintsNow);
    EXPECT_EQ(ReadFile(hints).find("text.jpg"), std::string::npos);
}

TEST(SourceHints, AListIsWrittenWhenItsFileWouldChange) {
    // Each case loads l.FLS into a fresh job on an unchanged source (every file known) and saves
    // it back: only a file that holds exactly what the save would write is left unwritten.
    HintsFixture f;
    MakeTree(f.host.source);
    f.Run();
    const std::string list = f.dir / "l.FLS";
    const std::string clean = ReadFile(list);
    const std::string firstLine = clean.substr(0, clean.find('\n') + 1);
    struct Case {
        const char* name;
        std::string bytes;
        bool written;
    };
    const Case cases[] = {
        {"as the writer wrote it", clean, false},
        {"an entry twice", clean + firstLine, true},
        {"a line that is no entry", clean + "notes\r\n", true},
        {"LF line ends", [&] {
             std::string lf = clean;
             lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
             return lf;
         }(),
         true},
        {"a number with a leading 0", "0" + clean, true},
    };
    // A fresh job on settings file `ini` over the fixture's folders, with `list` loaded.
    struct LoadedJob {
        copiertest::RecordingHost host;
        shared::TProfile profile;
        CopyJob job{host, profile};
        LoadedJob(const HintsFixture& f, const std::string& ini, const std::string& list) {
            host.source = f.host.source;
            host.dest = f.host.dest;
            host.saveAnswer = list;
            profile.SetFileName(ini);
            job.LoadSettings();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(list, c.bytes);
        const Stamp was = StampOf(list);
        LoadedJob loaded(f, f.dir / "mirvane.INI", list);
        CopyJob& job = loaded.job;
        ASSERT_EQ(job.LoadCopyList(list), copier::CopyListFileStatus::Done);
        EXPECT_EQ(job.RunCopyJob(JobKind::ImageJob, false).saveStatus,
                  copier::CopyListFileStatus::Done);
        EXPECT_EQ(job.Counters().CopyCount, 0);
        EXPECT_EQ(StampOf(list) != was, c.written);
        // Written, it holds what a save of the list writes; else what it held.
        ASSERT_EQ(copier::SaveCopyList(f.dir / "ref.FLS", job.List(), loaded.host),
                  copier::CopyListFileStatus::Done);
        EXPECT_EQ(ReadFile(list), c.written ? ReadFile(f.dir / "ref.FLS") : c.bytes);
    }

    // Another job's save since this one loaded the list: what it added is taken in and written.
    LoadedJob loaded(f, f.dir / "other.INI", list);
    CopyJob& job = loaded.job;
    ASSERT_EQ(job.LoadCopyList(list), copier::CopyListFileStatus::Done);
    const std::size_t had = job.List().Count();
    {
        copier::CopyList more;
        copier::CopyCounters counters;
        ASSERT_EQ(copier::ReadCopyListText(clean, more, counters), copier::CopyListFileStatus::Done);
        more.Add({1234, 56, 7, 8});
        ASSERT_EQ(copier::SaveCopyList(list, more, loaded.host), copier::CopyListFileStatus::Done);
    }
    EXPECT_EQ(job.SaveCopyList(list), copier::CopyListFileStatus::Done);
    EXPECT_EQ(job.List().Count(), had + 1);
    EXPECT_EQ(ReadFile(list), copier::FormatCopyList(job.List()));
}

TEST(SourceHints, AnImageTheSizeRuleLeavesOutKeepsItsKeyInItsHint) {
    HintsFixture f;
    WriteFile(f.host.source + "/a/photo.jpg", JpegBytes(300, 300, "photo"));
    EXPECT_EQ(f.Run(), 1u);
    EXPECT_EQ(f.job.Counters().CopyCount, 1);
    // Left out by a stricter rule, from its hint; then taken again by the first rule, still
    // from its hint: known by the key the hint kept, without a read.
    f.job.Settings().CopyImageSize = 400;
    EXPECT_EQ(f.Run(), 0u);
    EXPECT_EQ(f.job.Counters().OutOfSizeCount, 1);
    f.job.Settings().CopyImageSize = 160;
    EXPECT_EQ(f.Run(), 0u);
    EXPECT_EQ(f.job.Counters().SkipCount, 1);
    EXPECT_EQ(f.job.Counters().CopyCount, 0);
}

TEST(SourceHints, HintsOfAwkwardPathsComeBackAsNoted) {
    TempFolder dir;
    // Names with the escaped characters (and the escape character itself), a bare name, a file
    // at the root, folders that sort around each other, and one path noted twice (the later
    // counts).
    const std::vector<std::string> paths = {
        dir / "a/b\tc", dir / "a/line\nbreak", dir / "a\\back/slash\\", dir / "a b/x",
        dir / "a/x\r", dir / "100%/50%25", dir / "a/del\x7f", "bare", "/rooted",
        dir / "a/b/c/deep"};
    const auto factsOf = [](std::size_t i) {
        return copier::FileFacts{true, 1, 100 + i, static_cast<int64_t>(i), 5, 6, 1'000'000};
    };
    const auto hintOf = [&](std::size_t i) {
        copier::SourceHint hint;
        hint.facts = factsOf(i);
        hint.digested = true;
        hint.crc = static_cast<uint32_t>(i);
        hint.size = static_cast<uint32_t>(i);
        return hint;
    };
    copier::SourceHints::SetSettleNsForTests(0);
    copier::SourceHints noted;
    for (std::size_t i = 0; i < paths.size(); ++i)
        noted.Note(paths[i], hintOf(i));
    copier::SourceHint later = hintOf(0);
    later.crc = 99;
    noted.Note(paths[0], later);
    ASSERT_TRUE(noted.Save(dir / "h", ""));

    copier::SourceHints hints;
    ASSERT_EQ(hints.Load(dir / "h"), copier::SourceHints::LoadStatus::Loaded);
    EXPECT_EQ(hints.LoadedCount(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const copier::SourceHint* hint = hints.Find(paths[i], factsOf(i));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->crc, i == 0 ? 99u : i);
    }
    EXPECT_EQ(hints.Find(dir / "a/b", factsOf(0)), nullptr);
    EXPECT_EQ(hints.Find(dir / "a/b\tc", factsOf(1)), nullptr);

    // Every hint met again as it was: the file is left as it is.
    for (std::size_t i = 0; i < paths.size(); ++i)
        hints.Note(paths[i], i == 0 ? later : hintOf(i));
    const Stamp was = StampOf(dir / "h");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(hints.Save(dir / "h", dir.Path()));
    EXPECT_TRUE(hints.LastSaveWroteNothing());
    EXPECT_EQ(StampOf(dir / "h"), was);
    copier::SourceHints::SetSettleNsForTests(copier::SourceHints::kSettleNs);
}

TEST(SourceHints, AFileOfTheUsersAtTheHintFilesNameIsLeft) {
    HintsFixture f;
    MakeTree(f.host.source);
    WriteFile(f.dir / "l.FLS.hints", "my notes\n");
    f.Run();
    EXPECT_EQ(ReadFile(f.dir / "l.FLS.hints"), "my notes\n");
    EXPECT_EQ(f.host.EventsStartingWith("hints not saved").size(), 1u);
}

TEST(SourceHints, TheCheckReadsTheHintsAndWritesNone) {
    HintsFixture f;
    MakeTree(f.host.source);
    f.Run();
    const auto before = Snapshot(f.dir.Path());
    const uint64_t reads = copier::FilesReadByChecks();
    const auto result = f.job.RunSourceCheck(JobKind::ImageJob, [](const CheckedFile&) {});
    EXPECT_EQ(copier::FilesReadByChecks() - reads, 0u);
    EXPECT_EQ(result.counts.KnownCount, 4);
    EXPECT_EQ(Snapshot(f.dir.Path()), before);
}

} // namespace
