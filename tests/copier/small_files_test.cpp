// The small-file path: files read once into memory, probed and digested from those bytes and
// copied from them; the listing that takes types from the directory entries; and the job's
// handling of destination folders it made once.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "copier/core/copy_job.h"
#include "copier/core/file_check.h"
#include "copier/core/file_copy.h"
#include "recording_host.h"
#include "shared/folder_listing.h"
#include "image/probe/image_probe.h"
#include "shared/profile.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using copier::FileCopyStatus;
using copier::JobKind;
using copiertest::GifBytes;
using copiertest::JpegBytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Computes the CRC with zlib, as a reference independent of the copier's own digest code. The
// length is narrowed to uInt, which the strings used in these tests fit.
uint32_t ZlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Puts all compared fields of a probe result into one line, so that a mismatch prints both answers
// in full. The brackets keep an empty text visible and show where each text ends.
std::string Describe(const image::ProbeResult& r) {
    return std::to_string(image::ImageKindNumber(r.kind)) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + " [" + r.jpegType + "] [" + r.gifVersion + "] [" +
           r.gifAnimation + "] " + std::to_string(r.orientation);
}

// Every answer and text of the probe, from the file and from its bytes in memory.
void ExpectSameProbe(const std::string& path) {
    // The two probes are compared with each other, not with a stated answer, so any file will do
    // as input, damaged ones included.
    const std::string bytes = ReadFile(path);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Both animation modes are run, and the file and memory probes must agree within each.
    for (const auto search : {image::GifAnimationSearch::Search, image::GifAnimationSearch::Skip})
        EXPECT_EQ(Describe(image::ProbeImage(path, search)),
                  Describe(image::ProbeImageBytes(data, bytes.size(), search)))
            << path;
}

TEST(ProbeFromMemory, AnswersAsTheProbeOfTheFileDoes) {
    TempFolder dir;
    // Made cases at the edges of the rules: the last two bytes, a segment running past the
    // end, a skip far beyond it, fill bytes, a GIF cut short, files too short for any test.
    std::string app1 = "\xFF\xD8\xFF\xE1";
    // The length is given because the literal starts with a zero byte, which would otherwise end
    // the string at once. The segment length 0x0010 is 16: its own 2 bytes, the 4 of "Exif" and
    // the 10 zeros.
    app1 += std::string("\x00\x10", 2) + "Exif" + std::string(10, '\0');
    // Drops the leading start-of-image marker FF D8, so that the rest can follow a prefix that
    // already has one.
    const std::string sof0 = JpegBytes(640, 480).substr(2);
    // Literals with zero bytes inside carry their length for the same reason as above. In the
    // ANIMEXTS case the text is a separate literal because \x0B directly followed by "A" would be
    // read as one longer hex escape; "N" is no hex digit, so NETSCAPE needs no such split. The
    // segment length FF FF claims 65535 bytes where about 20 follow.
    const std::vector<std::string> cases = {
        "",
        "\xFF",
        "\xFF\xD9",
        "\xFF\xD8\xFF\xD9",
        JpegBytes(640, 480),
        JpegBytes(640, 480) + std::string(1, '\0'),
        app1 + sof0,
        std::string("\xFF\xD8\xFF\xE0\x00\x04JF", 8) + sof0, // APP0 shorter than 10
        std::string("\xFF\xD8\xFF\xFF\x00\x02", 6) + sof0,   // fill byte FF FF
        std::string("\xFF\xD8\xFF\xC4\xFF\xFF", 6) + std::string(20, 'x') + "\xFF\xD9",
        std::string("\xFF\xD8\xFF\xC4\x00\x01", 6) + sof0, // length below 2
        GifBytes(320, 200),
        GifBytes(320, 200).substr(0, 9),
        GifBytes(320, 200, std::string("\x21\xFF\x0BNETSCAPE2.0", 14) + "xx"),
        GifBytes(320, 200,
                 "\x21\xFF\x0B"
                 "ANIMEXTS1.0"), // ends on the last byte
        GifBytes(320, 200) + "z",
        "plain text",
    };
    // The files get names without an extension, so both probes have just the bytes to go by.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string path = dir / ("case" + std::to_string(i));
        WriteFile(path, cases[i]);
        ExpectSameProbe(path);
    }
    // These fixtures are required: the iterator throws when the folder is absent, which fails the
    // test. The corpus below is optional and skipped when no folder is given.
    for (const auto& entry :
         fs::directory_iterator(std::string(TEST_SOURCE_DIR) + "/../shared/fixtures/probe"))
        ExpectSameProbe(entry.path().string());
    // The corpus of real-world files, many damaged, where it is here.
    const std::string corpus = testsupport::CorpusFolder();
    if (!corpus.empty())
        for (const auto& entry : fs::recursive_directory_iterator(corpus))
            if (entry.is_regular_file())
                ExpectSameProbe(entry.path().string());
}

TEST(SmallFileCheck, ASmallFileIsReadOnceAndKeepsItsBytesALargeOneIsStreamed) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    const std::string small = JpegBytes(300, 200, std::string(5000, 's'));
    // The comment text alone is as long as the limit, so with the JPEG structure around it the
    // file is certainly over it.
    const std::string large = JpegBytes(300, 200, std::string(copier::kWholeReadLimit, 'L'));
    WriteFile(dir / "small.jpg", small);
    WriteFile(dir / "large.jpg", large);
    // Both kinds of job must treat the bytes alike; they differ in the dimensions, which are
    // filled in for an image job and stay 0 for the other.
    for (const auto kind : {JobKind::ImageJob, JobKind::OtherFilesJob}) {
        const auto s = copier::CheckFile(dir / "small.jpg", kind, settings, crc);
        ASSERT_EQ(s.verdict, copier::CheckVerdict::Digested);
        ASSERT_TRUE(s.whole);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.whole->data.get()), s.whole->size),
                  small);
        EXPECT_TRUE(s.digest.ok);
        EXPECT_EQ(s.digest.crc, ZlibCrc(small));
        EXPECT_EQ(s.digest.size, small.size());
        EXPECT_EQ(s.width, kind == JobKind::ImageJob ? 300 : 0);
        EXPECT_EQ(s.height, kind == JobKind::ImageJob ? 200 : 0);

        const auto l = copier::CheckFile(dir / "large.jpg", kind, settings, crc);
        ASSERT_EQ(l.verdict, copier::CheckVerdict::Digested);
        // No bytes are kept for the large file, yet its digest must still cover all of it, as the
        // CRC and size below show.
        EXPECT_FALSE(l.whole);
        EXPECT_EQ(l.digest.crc, ZlibCrc(large));
        EXPECT_EQ(l.digest.size, large.size());
    }
    // A file that fails a test does not keep its bytes.
    settings.CopyImageSize = 1000;
    // At 300x200 the image is below the new CopyImageSize of 1000 on both sides, so it is turned
    // down before its bytes could be of use to a copy.
    EXPECT_FALSE(copier::CheckFile(dir / "small.jpg", JobKind::ImageJob, settings, crc).whole);
}

// A copy written from bytes read before: what it holds, and what becomes of it when the source
// moved on meanwhile.
TEST(SmallFileCopy, TheCopyHoldsTheBytesReadOrIsNotLeftAtAll) {
    // What happens between reading the source into memory and writing the copy. The position in
    // this list is the number a failure prints, so RewrittenSameSize shows as 1.
    enum class Meanwhile {
        Nothing,
        RewrittenSameSize,
        Appended,
        Removed,
        ReplacedByRename,
        TargetMade,
        WriteFails
    };
    // The error is an errno value. It stays 0 for a changed source, where no system call failed
    // and the status alone tells the outcome.
    struct Case {
        Meanwhile meanwhile;
        FileCopyStatus status;
        int error;
    };
    const Case cases[] = {
        {Meanwhile::Nothing, FileCopyStatus::Copied, 0},
        {Meanwhile::RewrittenSameSize, FileCopyStatus::SourceChanged, 0},
        {Meanwhile::Appended, FileCopyStatus::SourceChanged, 0},
        {Meanwhile::Removed, FileCopyStatus::Failed, ENOENT},
        {Meanwhile::ReplacedByRename, FileCopyStatus::SourceChanged, 0},
        {Meanwhile::TargetMade, FileCopyStatus::TargetExists, EEXIST},
        {Meanwhile::WriteFails, FileCopyStatus::Failed, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.meanwhile));
        TempFolder dir;
        const std::string source = dir / "src/a.bin";
        // 204805 bytes, 5 past 200 KiB, so the end does not fall on a round block size. The
        // pattern runs through all 256 byte values, zero included.
        std::string bytes(200 * 1024 + 5, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + 3);
        WriteFile(source, bytes);
        // Sets the set-user-ID bit on top of 0751; the copy is expected to take over the plain
        // permissions without it.
        ASSERT_EQ(chmod(source.c_str(), 04751), 0);
        // A fixed time in the past, so that a copy carrying it cannot be mistaken for one stamped
        // with the current time.
        testsupport::SetModifiedTime(source, 1234567890);
        testsupport::MakeFolders(dir / "dst");
        // Must come before the switch below: the copy is made from these bytes, and whatever the
        // case does to the disk happens after them.
        const auto read = copier::ReadWholeFile(source);
        ASSERT_TRUE(read.file);

        switch (c.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::RewrittenSameSize: {
            std::string other = bytes;
            // The pattern's first byte is 3, so this is a real change of content.
            other[0] = 'Z';
            WriteFile(source, other);
            // Size and modification time now both match what was read, so those two alone cannot
            // reveal the rewrite; the copy must report SourceChanged all the same.
            testsupport::SetModifiedTime(source, 1234567890); // the time put back too
            break;
        }
        case Meanwhile::Appended:
            WriteFile(source, bytes + "more");
            break;
        case Meanwhile::Removed:
            fs::remove(source);
            break;
        case Meanwhile::ReplacedByRename:
            // The new file holds the very same bytes, but it is another file under the old name,
            // and that counts as a changed source.
            WriteFile(dir / "src/.new", bytes);
            fs::rename(dir / "src/.new", source);
            break;
        case Meanwhile::TargetMade:
            WriteFile(dir / "dst/a.bin", "old");
            break;
        case Meanwhile::WriteFails:
            // The hook lets the copy start and returns EIO once some bytes are written, so the
            // failure comes with a partial copy on disk that has to be removed.
            copier::SetFileCopyFaultHook(
                [](const std::string&, long long copied) { return copied > 0 ? EIO : 0; });
            break;
        }
        const auto r = copier::CopyWholeFileNoOverwrite(*read.file, source, dir / "dst/a.bin");
        // The hook is set through a free function and outlives the call, so it is taken out
        // straight after the copy, before any check can leave the test and hand the fault to later
        // copies.
        copier::SetFileCopyFaultHook(nullptr);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, c.error);
        // Listing the folder, instead of looking for a.bin alone, also catches a leftover under
        // another name.
        const auto names = copiertest::NamesIn(dir / "dst");
        if (c.status == FileCopyStatus::Copied) {
            EXPECT_EQ(ReadFile(dir / "dst/a.bin"), bytes);
            struct stat st {};
            ASSERT_EQ(stat((dir / "dst/a.bin").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0751u); // no set-user-ID
            EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
            EXPECT_EQ(names, std::vector<std::string>{"a.bin"});
        } else if (c.status == FileCopyStatus::TargetExists) {
            // The file that appeared in the meantime keeps its own content: the copy neither
            // replaces nor removes it.
            EXPECT_EQ(ReadFile(dir / "dst/a.bin"), "old");
            EXPECT_EQ(names, std::vector<std::string>{"a.bin"});
        } else {
            EXPECT_TRUE(names.empty()) << "a copy was left";
        }
    }
}

TEST(SmallFileCheckAhead, HoldsBoundedBytesAheadAndGivesEveryFileInOrder) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    // 150 files of a little over 200 KiB each, about 30 MB in all. The letters repeat every 26
    // files, so the appended number is what keeps the contents distinct: files 0 and 26 are both
    // filled with "a" but end in 0 and 26.
    for (int i = 0; i < 150; ++i) {
        contents.push_back(JpegBytes(300, 300,
                                     std::string(200 * 1024, static_cast<char>('a' + i % 26)) +
                                         std::to_string(i)));
        paths.push_back(dir / ("f" + std::to_string(i) + ".jpg"));
        WriteFile(paths.back(), contents.back());
    }
    copier::FileCheckAhead ahead(JobKind::ImageJob, settings, crc);
    ahead.Start(paths);
    // Left alone, the helper stops once it holds its share of bytes.
    std::size_t held = 0;
    // Samples for at least a second without taking anything and keeps the highest amount seen,
    // since a single look could fall before the helper has got going.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        held = std::max(held, ahead.BytesAhead());
    }
    EXPECT_GT(held, 0u);
    // One more file of up to kWholeReadLimit is allowed on top of the helper's share. The check
    // after it makes sure the helper paused and did not simply read everything.
    EXPECT_LE(held, copier::FileCheckAhead::kBytesAhead + copier::kWholeReadLimit);
    EXPECT_LT(held, contents.size() * contents[0].size());
    // Taking a file frees room for the helper to read on, so the bound is checked again after each
    // one. The CRC ties every answer to its own index, which would show a result handed out in the
    // wrong order.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto check = ahead.Take(i);
        ASSERT_TRUE(check.whole) << i;
        EXPECT_EQ(check.digest.crc, ZlibCrc(contents[i])) << i;
        EXPECT_LE(ahead.BytesAhead(),
                  copier::FileCheckAhead::kBytesAhead + copier::kWholeReadLimit);
    }
    ahead.Finish();
}

TEST(NamesOnlyListing, GivesTheNamesOfTheFullListingAndCountsAsIt) {
    TempFolder dir;
    const std::string f = dir / "f";
    WriteFile(f + "/b.jpg", "b");
    WriteFile(f + "/A.txt", "a");
    WriteFile(f + "/.hidden", "h");
    testsupport::MakeFolders(f + "/sub");
    testsupport::MakeFolders(f + "/.hiddenfolder");
    WriteFile(dir / "outside.jpg", "o");
    // A symbolic link's directory entry says only that it is a link, so these three force the
    // names-only listing to find out what each points to: a file, a folder, or nothing.
    fs::create_symlink(dir / "outside.jpg", f + "/link.jpg");
    fs::create_symlink(f + "/sub", f + "/linkfolder");
    fs::create_symlink(dir / "missing", f + "/dangling");
    // A FIFO is neither a file to copy nor a folder; it must be left out by both listings.
    ASSERT_EQ(mkfifo((f + "/fifo").c_str(), 0644), 0);
    for (const auto what :
         {shared::FolderListing::FilesOnly, shared::FolderListing::FilesAndFolders}) {
        const auto full = shared::ListFolder(f, what);
        const auto names = shared::ListFolder(f, what, shared::EntryDetails::NamesOnly);
        ASSERT_TRUE(full && names);
        ASSERT_EQ(full->size(), names->size());
        // Compared position by position, so both listings must return the same order too, and the
        // linked folder must be marked alike in both.
        for (std::size_t i = 0; i < full->size(); ++i) {
            EXPECT_EQ((*full)[i].name, (*names)[i].name);
            EXPECT_EQ((*full)[i].isFolder, (*names)[i].isFolder);
        }
    }
    EXPECT_EQ(shared::ListFolder(f, shared::FolderListing::FilesOnly)->size(), 3u); // A, b, link
    EXPECT_EQ(shared::CountFolderFiles(f), std::optional<std::size_t>(3));
    // A folder that cannot be listed gives no value at all, which keeps it apart from an empty
    // folder with a count of 0.
    EXPECT_FALSE(shared::CountFolderFiles(dir / "missing"));
    EXPECT_FALSE(shared::ListFolder(dir / "missing", shared::FolderListing::FilesOnly,
                                    shared::EntryDetails::NamesOnly));
}

// The job makes a destination folder once; one removed while the job runs is made again.
TEST(SmallFileJob, ADestinationFolderRemovedMidJobIsMadeAgain) {
    TempFolder dir;
    copiertest::RecordingHost host;
    shared::TProfile profile;
    host.source = dir / "src";
    host.dest = dir / "dst";
    testsupport::MakeFolders(host.dest);
    profile.SetFileName(dir / "m.INI");
    copier::CopyJob job(host, profile);
    job.LoadSettings();
    // With renumbering off the copies keep their source names, so the hook below can wait for
    // 1.jpg by name.
    job.Settings().FlagRenameNumber = false;
    for (int i = 0; i < 4; ++i)
        WriteFile(host.source + "/a/" + std::to_string(i) + ".jpg",
                  JpegBytes(300, 300, std::to_string(i)));
    bool removed = false;
    // Runs while the job is working. Once 1.jpg is in place the whole destination subfolder is
    // deleted, a single time, so the job's knowledge that it already made the folder no longer
    // holds.
    host.onPump = [&] {
        if (!removed && testsupport::Exists(host.dest + "/00000/1.jpg")) {
            fs::remove_all(host.dest + "/00000");
            removed = true;
        }
    };
    const auto result = job.RunCopyJob(JobKind::ImageJob, false);
    // Without this, a job that ended before the hook saw 1.jpg would say nothing about making the
    // folder again.
    ASSERT_TRUE(removed);
    EXPECT_EQ(result.outcome, copier::JobOutcome::Completed);
    // Counts the copies made, not the files left: 0.jpg and 1.jpg went with the removed folder and
    // are not copied a second time, so four copies leave two files.
    EXPECT_EQ(job.Counters().CopyCount, 4);
    EXPECT_EQ(copiertest::FilesUnder(host.dest),
              (std::vector<std::string>{"00000/2.jpg", "00000/3.jpg"}));
}

} // namespace
