#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "copier/core/file_check.h"
#include "copier/core/folder_facts.h"
#include "copier/core/source_hints.h"
#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace {

using copier::CheckVerdict;
using copier::FileCheck;
using copier::FileCheckAhead;
using copier::FolderFactsAhead;
using copier::JobKind;
using copiertest::GifBytes;
using copiertest::JpegBytes;
using testsupport::TempFolder;
using testsupport::WriteFile;

bool Same(const FileCheck& a, const FileCheck& b) {
    return a.verdict == b.verdict && a.width == b.width && a.height == b.height &&
           a.error == b.error && a.digest.ok == b.digest.ok && a.digest.crc == b.digest.crc &&
           a.digest.size == b.digest.size;
}

std::vector<std::string> MakeFiles(const std::string& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/f" + std::to_string(i);
        switch (i % 5) {
        case 0:
            WriteFile(path, JpegBytes(300 + i, 300, std::to_string(i)));
            break;
        case 1:
            WriteFile(path, GifBytes(100, 100, std::to_string(i)));
            break; // out of size
        case 2:
            WriteFile(path, JpegBytes(3000, 300, std::to_string(i)));
            break; // error size
        case 3:
            WriteFile(path, "plain text " + std::to_string(i));
            break; // no image
        default:
            break; // missing
        }
        paths.push_back(path);
    }
    return paths;
}

TEST(FileCheckTest, TheChainStopsAtTheFirstFailingTest) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    const auto paths = MakeFiles(dir.Path(), 5);
    const CheckVerdict expected[] = {CheckVerdict::Digested, CheckVerdict::OutOfSize,
                                     CheckVerdict::ErrorSize, CheckVerdict::NotImage,
                                     CheckVerdict::Unreadable};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const FileCheck check = copier::CheckFile(paths[i], JobKind::ImageJob, settings, crc);
        EXPECT_EQ(check.verdict, expected[i]) << i;
    }
    // The other-files job only digests, with width and height 0; a missing file fails there.
    const FileCheck text = copier::CheckFile(paths[3], JobKind::OtherFilesJob, settings, crc);
    EXPECT_EQ(text.verdict, CheckVerdict::Digested);
    EXPECT_TRUE(text.digest.ok);
    EXPECT_EQ(text.width, 0);
    const FileCheck gone = copier::CheckFile(paths[4], JobKind::OtherFilesJob, settings, crc);
    EXPECT_FALSE(gone.digest.ok);
}

TEST(FileCheckTest, CheckingAheadGivesTheSameResultsInOrderAcrossFolders) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    const auto first = MakeFiles(dir / "a", 40);
    const auto second = MakeFiles(dir / "b", 23);
    FileCheckAhead ahead(JobKind::ImageJob, settings, crc);
    // A folder left after two files (an abort) leaves nothing behind for the next one.
    ahead.Start(first);
    EXPECT_TRUE(Same(ahead.Take(0), copier::CheckFile(first[0], JobKind::ImageJob, settings, crc)));
    EXPECT_TRUE(Same(ahead.Take(1), copier::CheckFile(first[1], JobKind::ImageJob, settings, crc)));
    ahead.Finish();
    for (const auto* folder : {&second, &first}) {
        ahead.Start(*folder);
        for (std::size_t i = 0; i < folder->size(); ++i)
            ASSERT_TRUE(Same(ahead.Take(i),
                             copier::CheckFile((*folder)[i], JobKind::ImageJob, settings, crc)))
                << (*folder)[i];
        ahead.Finish();
    }
}

TEST(FileCheckTest, FilesKnownByHintPassToTheJobInBatches) {
    TempFolder dir;
    const copier::ChCRC32 crc;
    copier::CopySettings settings;
    // Three folders of files whose hints match, and one of files read again.
    std::vector<std::vector<std::string>> folders;
    copier::SourceHints::SetSettleNsForTests(0);
    copier::SourceHints noted;
    for (int f = 0; f < 3; ++f) {
        folders.push_back(MakeFiles(dir / ("hinted" + std::to_string(f)), 300));
        for (const std::string& path : folders.back())
            noted.Note(path, copier::HintOf(copier::CheckFile(path, JobKind::ImageJob, settings,
                                                              crc, nullptr, &noted),
                                            JobKind::ImageJob, settings));
    }
    ASSERT_TRUE(noted.Save(dir / "hints", ""));
    copier::SourceHints::SetSettleNsForTests(copier::SourceHints::kSettleNs);
    const auto unhinted = MakeFiles(dir / "read", 40);
    copier::SourceHints hints;
    ASSERT_EQ(hints.Load(dir / "hints"), copier::SourceHints::LoadStatus::Loaded);

    FileCheckAhead ahead(JobKind::ImageJob, settings, crc, &hints);
    std::size_t hinted = 0;
    for (const auto& files : folders) {
        ahead.Start(files);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const FileCheck check = ahead.Take(i);
            ASSERT_TRUE(Same(check, copier::CheckFile(files[i], JobKind::ImageJob, settings, crc)))
                << files[i];
            hinted += check.fromHint ? 1 : 0;
        }
        ahead.Finish();
    }
    // Missing files have no hint and count as files read (a wake-up each at most); every other
    // one is answered by its hint, and those wake the job at most once per batch and once per
    // folder (when the helper runs out of files).
    EXPECT_EQ(hinted, 3u * 240u);
    const std::size_t wakeUps = ahead.JobWakeUps();
    EXPECT_LE(wakeUps, 3 * (240 / FileCheckAhead::kBatch + 1 + 60 /* the missing files */));
    // Files read cost a wake-up each at most, and come in order all the same.
    ahead.Start(unhinted);
    for (std::size_t i = 0; i < unhinted.size(); ++i)
        ASSERT_TRUE(Same(ahead.Take(i), copier::CheckFile(unhinted[i], JobKind::ImageJob,
                                                          settings, crc)));
    ahead.Finish();
    EXPECT_LE(ahead.JobWakeUps() - wakeUps, unhinted.size() + 1);
}

// A folder's facts taken from both ends are each file's own, whichever thread took them: in a
// large folder the thread ahead takes some, in a small one none; a file gone or not a regular
// file has no facts either way; a folder left part-way stops its thread.
TEST(FolderFactsAheadTest, GivesEachFileItsOwnFactsFromEitherEnd) {
    TempFolder dir;
    const std::size_t counts[] = {FolderFactsAhead::kFewestFiles - 1, 300};
    for (const std::size_t count : counts) {
        SCOPED_TRACE(count);
        const std::string folder = dir / ("f" + std::to_string(count));
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            paths.push_back(folder + "/" + std::to_string(i));
            WriteFile(paths.back(), std::string(i + 1, 'x')); // sizes tell the files apart
        }
        std::filesystem::remove(paths[count / 2]);              // gone
        std::filesystem::create_directory(paths[count / 2 + 1] + "d"); // not a file
        paths[count / 2 + 1] += "d";

        FolderFactsAhead ahead;
        ahead.Begin(paths);
        if (count >= FolderFactsAhead::kFewestFiles) {
            // Let the thread ahead take some, so that both ends are met.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ahead.CountTakenAhead() == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            EXPECT_GT(ahead.CountTakenAhead(), 0u);
        }
        copier::OpenFolder open;
        for (std::size_t i = 0; i < count; ++i) {
            const copier::FileFacts facts = ahead.Facts(i, open);
            const copier::FileFacts own = copier::FactsOf(paths[i]);
            if (i == count / 2 || i == count / 2 + 1) {
                EXPECT_FALSE(facts.known) << i;
                continue;
            }
            ASSERT_TRUE(facts.SameFile(own)) << i;
            EXPECT_EQ(facts.size, static_cast<int64_t>(i + 1));
        }
        if (count < FolderFactsAhead::kFewestFiles) {
            EXPECT_EQ(ahead.CountTakenAhead(), 0u);
        }
        EXPECT_LE(ahead.CountTakenAhead(), count);
    }
    // Left at once: the thread stops after the file in hand.
    std::vector<std::string> many(5000, dir / "f300/1");
    {
        FolderFactsAhead left;
        left.Begin(many);
    }
}

// One thread serves the folders of a job in turn: each folder begun, large or small, left at
// once or taken to its end, gives its own files' facts, never those of the folder before it.
TEST(FolderFactsAheadTest, OneThreadServesFolderAfterFolder) {
    TempFolder dir;
    const std::size_t counts[] = {200, 3, 500, FolderFactsAhead::kFewestFiles, 1, 300};
    std::vector<std::vector<std::string>> folders;
    for (std::size_t f = 0; f < std::size(counts); ++f) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < counts[f]; ++i) {
            paths.push_back(dir / ("f" + std::to_string(f) + "/" + std::to_string(i)));
            WriteFile(paths.back(), std::string(f * 1000 + i + 1, 'x')); // sizes tell them apart
        }
        folders.push_back(paths);
    }
    FolderFactsAhead ahead;
    copier::OpenFolder open;
    for (int round = 0; round < 2; ++round)
        for (std::size_t f = 0; f < folders.size(); ++f) {
            SCOPED_TRACE(f);
            ahead.Begin(folders[f]);
            // In the second round every other folder is left after its first file.
            const std::size_t taken = round == 1 && f % 2 == 0 ? 1 : folders[f].size();
            for (std::size_t i = 0; i < taken; ++i)
                ASSERT_EQ(ahead.Facts(i, open).size, static_cast<int64_t>(f * 1000 + i + 1))
                    << i;
            EXPECT_LE(ahead.CountTakenAhead(), folders[f].size());
            if (folders[f].size() < FolderFactsAhead::kFewestFiles) {
                EXPECT_EQ(ahead.CountTakenAhead(), 0u);
            }
        }
}

} // namespace
