// The tests of the per-file chain that only read the file: for the image job the probe, the size
// rule and the error-size rule, then for every job the digest. They depend on nothing but the
// file and the job's settings, so FileCheckAhead runs them for the next files of a folder on a
// helper thread while the job copies the current one; the job takes the results in order and
// does everything else (counters, the copy list, placement, the host) on its own thread.
//
// A file up to kWholeReadLimit is read once, whole: the probe, the size rules and the CRC are
// answered from those bytes, and a file that passes keeps them for its copy. A larger file is
// probed and digested from the disk and later streamed by its copy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "copier/core/copy_list.h"
#include "copier/core/copy_settings.h"
#include "copier/core/crc32.h"
#include "copier/core/file_copy.h"
#include "copier/core/source_hints.h"
#include "copier/core/source_scan.h"
#include "image/probe/image_probe.h"

namespace copier {

class LookPrintPool;

// The file-level result of the digest step.
struct FileDigest {
    bool ok = false; // false: the file could not be read or its directory entry is gone
    uint32_t crc = 0xFFFFFFFFu;
    uint32_t size = 0; // low 32 bits of the directory entry's size
    int error = 0;     // errno when not ok
};

// CRC-32 of the contents and the size from the file's own directory entry (never the bytes read).
FileDigest DigestFile(const ChCRC32& crc, const std::string& path);

// The kinds the image job takes for images: JPEG and GIF, and with MoreImageTypes also PNG,
// WebP, HEIC and AVIF.
inline image::ImageTypes ImageTypesOf(const CopySettings& settings) {
    return settings.MoreImageTypes ? image::ImageTypes::More : image::ImageTypes::JpegAndGif;
}

enum class CheckVerdict {
    NotImage,   // no image of the kinds the settings take, by the probe
    Unreadable, // the probe found nothing because the file cannot be opened or read (see error)
    OutOfSize,  // fails the size rule
    ErrorSize,  // fails the error-size rule
    Digested,   // passed the tests; see digest (which may have failed)
};

struct FileCheck {
    CheckVerdict verdict = CheckVerdict::NotImage;
    int32_t width = 0; // 0 for the other-files job
    int32_t height = 0;
    image::ImageKind imageKind = image::ImageKind::NotAnImage; // what the probe found (image job)
    int error = 0;         // errno for Unreadable
    FileDigest digest;
    // For a Digested file read whole: its bytes, which the digest describes and its copy is
    // written from. Empty for a file of the streaming path.
    std::shared_ptr<const WholeFile> whole;
    // With source hints: the file's facts taken before it was read, and whether the result was
    // taken from a hint instead of the file (nothing was read).
    FileFacts facts;
    bool fromHint = false;
    // With the look-alike check, once the read-ahead has taken it for a file whose key the copy
    // list lacked (look_alike_print.h): the picture's perceptual fingerprint, nothing when it
    // could not be decoded. lookPrintTaken is false when it was not taken.
    std::optional<uint64_t> lookPrint;
    bool lookPrintTaken = false;
};

// The chain's reading tests in the chain's order, stopping at the first that fails.
// `buffers`, when given, lends the buffers of whole-file reads. With `hints`, the file's facts
// are taken first, and a file whose facts match its hint is answered from the hint as far as
// the hint reaches (see source_hints.h).
FileCheck CheckFile(const std::string& path, JobKind kind, const CopySettings& settings,
                    const ChCRC32& crc, const std::shared_ptr<ReadBuffers>& buffers = nullptr,
                    const SourceHints* hints = nullptr);

// What a check found, as a hint for the next job (facts unknown when it is nothing to note:
// a file that could not be read).
SourceHint HintOf(const FileCheck& check, JobKind kind, const CopySettings& settings);

// How many files CheckFile has opened for reading since the program started: the seam through
// which tests and benchmarks see what the hints spared.
uint64_t FilesReadByChecks();

// What the job does with a checked file: the one decision both the copy job and the check
// before copying make.
enum class FileDecision {
    New,       // its key is in neither list: the copy job places it
    Known,     // its key is in the copy list (or, for the check, an earlier file had it)
    NotImage,  // image job: no image of the kinds the settings take
    OutOfSize, // image job: fails the size rule
    ErrorSize, // image job: fails the error-size rule
    ReadError, // could not be read: a failure, tried again by a later job
};

struct FileJudgement {
    FileDecision decision = FileDecision::ReadError;
    CopyListEntry key;        // for New and Known
    int error = 0;            // errno for ReadError
    bool knownEarlier = false; // Known by `earlier`, not by the copy list
};

// Judges a check against the copy list and, when given, the keys of files met earlier in the
// same run that are not in the list yet.
FileJudgement JudgeFile(const FileCheck& check, const CopyList& list,
                        const CopyList* earlier = nullptr);

// The copy-list key of what a finished copy holds: the CRC-32 and size of the bytes written, and
// for the image job the pixel size probed from the copy itself (recognising the kinds `types`
// names, as its source's check did), which no longer changes (0 by 0 when it is no image). A
// source that changed after its checks gives another key than they did.
CopyListEntry CopiedFileKey(const FileCopyResult& copy, const std::string& copyPath, JobKind kind,
                            image::ImageTypes types);

class FileCheckAhead {
public:
    // How far the helper may run ahead of the job: at most kAhead files, and it starts no further
    // file while the files it has read for the job and the job has not yet taken reach
    // kBytesAhead. So the read-ahead holds at most kBytesAhead + kWholeReadLimit bytes, many
    // small files or a few large ones; and a large file the job copies by streaming it again was
    // read so shortly before that it is still in the processor's cache.
    static constexpr std::size_t kAhead = 64;
    static constexpr std::size_t kBytesAhead = 4 * 1024 * 1024;
    // Results pass from the helper to the job in batches: the job takes every result made so far
    // under one lock, and hands the room it freed back to the helper once it reaches half the
    // room ahead. A job waiting for its next result is woken when a file read from the disk is
    // done, when kBatch results wait for it, or when the helper stops; a file answered from its
    // hint costs no wake-up of its own. Each wake-up costs both threads a trip through the kernel.
    static constexpr std::size_t kBatch = 16;

    // `hints`, when given, must live as long as this and not be loaded meanwhile.
    FileCheckAhead(JobKind kind, const CopySettings& settings, const ChCRC32& crc,
                   const SourceHints* hints = nullptr);
    ~FileCheckAhead();
    FileCheckAhead(const FileCheckAhead&) = delete;
    FileCheckAhead& operator=(const FileCheckAhead&) = delete;

    // The calls below are made on the job's thread.
    // The look-alike check: the fingerprint of each Digested image whose key `inList` does not
    // find in the copy list (it must be safe against the job's adds) is also taken, by a pool of
    // workers the helper hands the file to (look_alike_pool.h), or by the helper itself when no
    // worker can be started; Take waits for it. Called before Start.
    void TakeLookPrints(std::function<bool(const CopyListEntry&)> inList);
    // Starts on a folder's files; `paths` must live until Finish.
    void Start(const std::vector<std::string>& paths);
    // The check of file `index`, waiting for it if need be. Indexes are taken in order.
    FileCheck Take(std::size_t index);
    // The folder is done or abandoned; results still being made for it are dropped.
    void Finish();
    // The bytes of the files read for the job and not yet taken (held in memory for those read
    // whole).
    std::size_t BytesAhead();
    // How many times the helper has woken the job waiting for a result (tests and benchmarks).
    std::size_t JobWakeUps();

private:
    void Work();
    // Whether the helper may take up the next file with at most `files` files and `bytes` bytes
    // ahead of the job. Called with the mutex held.
    bool HasRoom(std::size_t files, std::size_t bytes) const;
    // The bytes a check read that count against kBytesAhead.
    static std::size_t BytesRead(const FileCheck& check);
    // Hands the room of the results taken since the last call back to the helper (the mutex
    // held), and wakes the helper when it waits for room and `files` files and `bytes` bytes are
    // free for it.
    void ReturnRoom(std::size_t files, std::size_t bytes);
    // Wakes the waiting job (the mutex held).
    void WakeJob();

    const JobKind kind_;
    const CopySettings settings_;
    const ChCRC32& crc_;
    const SourceHints* hints_;
    const std::shared_ptr<ReadBuffers> buffers_ = std::make_shared<ReadBuffers>();
    std::function<bool(const CopyListEntry&)> printsInList_; // set: fingerprints are taken
    std::unique_ptr<LookPrintPool> printPool_; // their workers (none: the helper takes them)

    std::mutex mutex_;
    std::condition_variable resultReady_; // the job waits on it for its next result
    std::condition_variable roomAhead_;   // the helper waits on it for room or a folder
    bool jobWaiting_ = false;
    bool helperWaiting_ = false;
    const std::vector<std::string>* paths_ = nullptr;
    uint64_t generation_ = 0;
    std::size_t next_ = 0;  // the next index the helper takes up
    std::size_t ready_ = 0; // results below this index are made (the helper makes them in order)
    std::size_t taken_ = 0; // indexes below this were taken by the job, as far as the helper knows
    // results_[i] is written by the helper (the mutex held) while i >= ready_, and belongs to the
    // job once below it.
    std::vector<FileCheck> results_;
    // printTickets_[i]: the pool's ticket for file i's fingerprint (0: none asked), under the
    // same rule as results_[i].
    std::vector<uint64_t> printTickets_;
    std::size_t bytesAhead_ = 0; // BytesRead of the results made and not handed back as taken
    std::size_t wakeUps_ = 0;
    bool stop_ = false;
    bool threaded_ = false; // false when no thread could be started: checks run in Take
    std::thread worker_;

    // The job's own side, touched by its thread alone.
    std::size_t readySeen_ = 0;   // ready_ as the job last saw it
    std::size_t takenSince_ = 0;  // results taken since the room was last handed back
    std::size_t bytesSince_ = 0;  // and the bytes they read
};

} // namespace copier
