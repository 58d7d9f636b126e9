// mirvane-cli: runs Mirvane's copy job without a window, for batch use and benchmarks.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "copier/cli/cli_host.h"
#include "copier/core/copy_job.h"
#include "copier/core/job_lock.h"
#include "copier/core/look_alike_rebuild.h"
#include "shared/app_paths.h"
#include "shared/cli/escaped_text.h"
#include "shared/cli/interrupt.h"
#include "shared/cli/options.h"
#include "shared/folder_listing.h"
#include "shared/ini_file.h"
#include "shared/new_setup.h"
#include "shared/profile.h"

namespace {

using shared::cli::kExitRefused;

// A raw string literal ends at the first closing parenthesis directly followed by a double quote,
// so that pair must not occur in the text. Line breaks and backslashes, as in \xNN, are printed as
// they stand.
constexpr const char* kUsage =
    R"(Usage: mirvane-cli copy|list [--ini FILE] [--set KEY=VALUE]... [--load FLS]...
                   [--save FLS] SOURCE DEST
       mirvane-cli check [--ini FILE] [--set KEY=VALUE]... [--load FLS]...
                   [--format text|tsv] SOURCE
       mirvane-cli fingerprint --load FLS DEST
       mirvane-cli --help | --version

Walks every folder below SOURCE and copies the files not copied before into numbered
folders under DEST (copy), or only enters them in the copy list (list). Files are known
by their CRC-32, size and pixel size; the copy list holds those of every file copied.

  copy            the copy command: the image job when ImageCopy is set, else the
                  other-files job (files whose extension is on the search list)
  list            the list command: the image job, registering the new files
                  without copying them (DestFolderNumber still moves on)
  --ini FILE      the settings file (default: mirvane.INI beside the program, else
                  ~/.config/mirvane/mirvane.INI); where there is none, a new one is
                  written with ErrorSizeX=ErrorSizeY=65535, MoreImageTypes=1,
                  VerifyCopies=1, SourceHints=1 and SkipHiddenFolders=1
  --set KEY=VALUE override one setting for this run only (not stored), read as the
                  line KEY=VALUE in the settings file would be: ImageCopy,
                  SmallImageCopy, CopyImageSize, DestFolderNumber, CopyFilesInFolder,
                  UnderMakedFolder, NoExtensionNoCopy, FlagRenameNumber, RenameNumber,
                  RenumberDigit, ErrorSizeX, ErrorSizeY, MoreImageTypes, CopyFromDir,
                  CopyToDir, NoCollectionExtensionN, SearchExtensionN, FollowLinksOut,
                  SourceHints, VerifyCopies, SkipHiddenFolders, LookAlikes,
                  LookAlikeDistance, LookAlikeSkip (an empty list entry ends the list there;
                  an empty NoCollectionExtension0 gives the built-in list;
                  MoreImageTypes=1 makes PNG, WebP, HEIC and AVIF images too, and a
                  JPEG with data after its end; FollowLinksOut=1 follows links out of
                  SOURCE; SourceHints=1 keeps a hint file beside the list so that a
                  re-run reads only changed files; VerifyCopies=1 reads every copy back
                  from the disk and enters only one that matches its source, printing
                  Verified=N; SkipHiddenFolders=1 leaves folders whose names start with
                  "." alone)
  check           what the copy command would do with each file below SOURCE, changing
                  nothing (no copy, list, journal, lock or hint file, nor INI key)
  fingerprint     make the fingerprint file FLS.looks again from the archive: every
                  image under DEST whose key the copy list FLS holds
  --load FLS      add the entries of a copy-list file first (may be repeated)
  --save FLS      save the copy list there when the job ends (also after Ctrl+C);
                  without it nothing is saved
  --format FORMAT check's output: text (default) or tsv
  --              everything after it is an operand, even when it starts with -
  -h, --help      this text
  --version       the program's version

SOURCE and DEST take the place of the window's two folder lists. At the end of every job
DestFolderNumber, RenameNumber, CopyFromDir and CopyToDir are written to the INI.

Output: the counters CopyListCount, ScanCount, CopyCount, NotCopiedCount, OutOfSizeCount,
ErrorSizeCount and SkipCount as Name=value lines, then Failures=N and one Failed= line for
each of the first failures (files that could not be read or copied, or changed while being
copied, and source folders that could not be read; such files are not entered in the copy
list, so a later run tries them again). Symbolic links are followed only while they lead
to a place inside SOURCE: a link that leads out (extra -> ../../private) is not followed
and is named on a Skipped= line, and counted in Failures, unless FollowLinksOut=1 is set.
Control bytes and backslashes in a Failed= or Skipped= path are written as \xNN. Progress
goes to standard error when it is
a terminal. Ctrl+C stops the job at its next file; a second Ctrl+C ends the program at once.

Every registered file is also written at once to a journal beside the first copy list the
run loads or saves (LIST.journal), or beside the INI when it has none (FILE.journal); a run
that was killed leaves it behind and the next run on the same list (or, without one, the same
INI) takes its entries into the copy list and its numbers into the INI, and removes it once
the list is saved.
With LookAlikes=1 each picture the image job copies or registers gets a perceptual
fingerprint, kept in LIST.looks beside the copy list it is saved to (and meanwhile in a
journal, LIST.looks.journal or FILE.looks.journal); a new picture whose fingerprint lies
within LookAlikeDistance bits (default 8) of an archived one is still copied, and printed
after the counters as LookAlikeCount=N and one line for each,
  LookAlike=NEW (like COPY, distance D)
(like Crc,Size,Width,Height when it was registered without a copy). With LookAlikeSkip=1
a look-alike is not copied but counted in SkipCount, and its line ends in ", skipped".
A missing or damaged fingerprint file costs only the look-alike check, with a message.
The INI and the copy lists are locked while a run uses them (FILE.lock beside each).

SourceHints=1 keeps a hint file beside the first copy list (LIST.hints), or beside the INI
when the run has none (FILE.hints): each source file's size, times and inode with its key,
so that a later run takes a file whose facts have not changed without reading it.

check prints one line for each file a copy would look at, in the order it would: New: (it
would be copied), Known: (in the copy list, or the same as an earlier file of SOURCE) or
Left out: with the reason (excluded extension, no extension, not on the search list, not an
image, size rule, error size, read error); then NewCount, KnownCount, ScanCount,
NotCopiedCount, OutOfSizeCount, ErrorSizeCount, ExcludedCount and ReadErrorCount as
Name=value lines and Failures=N. With --format tsv the lines are tab-separated (a header,
then path, verdict, reason, CRC, size, width, height; control bytes and backslashes in a
path as \xNN) and the counters go to standard error. Exit status of check: 0 nothing new,
1 something new, 2 bad arguments, a list that cannot be read, or a file or folder that
could not be read (or Ctrl+C), since what it holds is then unknown.

Exit status: 0 every new file placed; 1 aborted, some files failed, a link out was skipped,
or the list could not be saved; 2 bad arguments or a refused run (also when another job holds the INI or a list).
)";

// Why a run was not started, in the words of the command line's options.
const char* RefusalText(const copier::CopyJobResult& result) {
    // A job already running is an outcome of its own, not a refusal reason, so it is tested before
    // the reason is looked at.
    if (result.outcome == copier::JobOutcome::AlreadyRunning)
        return "a job is already running";
    switch (result.refusal) {
    case copier::RefusalReason::FilesInFolderBelowOne:
        return "CopyFilesInFolder must be 1 or more";
    case copier::RefusalReason::RenumberDigitOutOfRange:
        return "RenumberDigit must be between -255 and 255 when copies get numeric names";
    case copier::RefusalReason::OutOfMemory:
        return "not enough memory to collect the source folders";
    case copier::RefusalReason::FilesInUse:
        return "another job is using the settings file or a copy list; try again when it has "
               "ended";
    // A refusal without a reason, or with a value not listed here, gets the general text below.
    case copier::RefusalReason::None:
        break;
    }
    return "the job was refused";
}

const char* StepName(copier::FailureStep step) {
    switch (step) {
    case copier::FailureStep::Digest:
        return "read";
    case copier::FailureStep::Copy:
        return "copy";
    case copier::FailureStep::Changed:
        return "changed";
    case copier::FailureStep::ReadFolder:
        return "read folder";
    case copier::FailureStep::LinkOut:
        return "link out of the source folder";
    case copier::FailureStep::Verify:
        return "verify";
    }
    return "";
}

// The hexadecimal CRC-32 as the copy list writes it.
std::string CrcText(uint32_t crc) {
    // Eight digits and the terminating null. %08X pads with zeros, so 0x1A2B becomes 00001A2B.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

// The words for check's text output; the tab-separated output takes its reasons from
// CheckedReasonName instead. An empty string means there is nothing to explain, and the caller
// then leaves the reason out.
std::string ReasonText(const copier::CheckedFile& file) {
    using copier::CheckedReason;
    switch (file.reason) {
    case CheckedReason::None:
        return "";
    case CheckedReason::InCopyList:
        return "in the copy list";
    case CheckedReason::SameAsEarlierFile:
        return "the same as an earlier file";
    case CheckedReason::ExcludedExtension:
        return "excluded extension";
    case CheckedReason::NoExtension:
        return "no extension";
    case CheckedReason::NotOnSearchList:
        return "extension not on the search list";
    case CheckedReason::NotImage:
        return "not an image";
    case CheckedReason::SizeRule:
        return "size rule";
    case CheckedReason::ErrorSize:
        return "error size";
    // The error is an errno value. When it is 0 no cause is known, and strerror is not asked, as
    // it would describe success.
    case CheckedReason::ReadError:
        return "read error: " + std::string(file.error ? std::strerror(file.error) : "");
    }
    return "";
}

// Builds one line from the parts that are known. A file left out by the size rule, with key and
// pixels, gives "Left out: /in/a.png (size rule; CRC 00001A2B, 1200 bytes, 40x30)".
void PrintCheckedText(const copier::CheckedFile& file) {
    const char* verdict = file.verdict == copier::CheckedVerdict::New     ? "New"
                          : file.verdict == copier::CheckedVerdict::Known ? "Known"
                                                                          : "Left out";
    std::string details;
    if (file.hasKey)
        details = "CRC " + CrcText(file.key.Crc) + ", " + std::to_string(file.key.Size) + " bytes";
    // The comma is needed only when the key's text stands before the pixel size; a file can have
    // one without the other.
    if (file.hasPixels)
        details += (details.empty() ? "" : ", ") + std::to_string(file.width) + "x" +
                   std::to_string(file.height);
    const std::string reason = ReasonText(file);
    // The reason goes in front, and the semicolon sets it off from the facts when there are some.
    if (!reason.empty())
        details = reason + (details.empty() ? "" : "; ") + details;
    // With nothing to add the parentheses are left out as well, so the line is just the verdict
    // and the path.
    std::printf("%s: %s%s\n", verdict, shared::cli::EscapeControlBytes(file.path).c_str(),
                details.empty() ? "" : (" (" + details + ")").c_str());
}

// Writes the seven columns in the order of the header RunCheck prints; a change here needs the
// same change there. Unknown values leave their column empty but keep its tab, so each row has
// seven fields. The temporary strings live until the printf call has ended, which keeps their
// c_str pointers valid.
void PrintCheckedTsv(const copier::CheckedFile& file) {
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n",
                shared::cli::EscapeControlBytes(file.path).c_str(),
                copier::CheckedVerdictName(file.verdict), copier::CheckedReasonName(file.reason),
                file.hasKey ? CrcText(file.key.Crc).c_str() : "",
                file.hasKey ? std::to_string(file.key.Size).c_str() : "",
                file.hasPixels ? std::to_string(file.width).c_str() : "",
                file.hasPixels ? std::to_string(file.height).c_str() : "");
}

// Loads each of `loads` into the job: the exit status of a refused run when one cannot be
// opened or held, else nothing.
std::optional<int> LoadCopyLists(copier::CopyJob& job, const std::vector<std::string>& loads,
                                 const shared::cli::OptionParser& parser) {
    // Lists are taken in command-line order, and the first one that fails ends the loading: a job
    // with half its lists would take known files for new ones.
    for (const std::string& path : loads) {
        const copier::CopyListFileStatus status = job.LoadCopyList(path);
        if (status == copier::CopyListFileStatus::CannotOpen)
            return parser.Refuse("cannot open the copy list " + path);
        if (status == copier::CopyListFileStatus::OutOfMemory)
            return kExitRefused;
    }
    // An empty optional tells the caller to go on.
    return std::nullopt;
}

// The check command: reads the settings, the lists and the source, writes nothing but its
// output. No lock is taken (a lock file would be a change on disk); lists and the INI are
// replaced whole by their writers, so a check beside a running job reads one or the other.
int RunCheck(const shared::cli::OptionParser& parser, const std::string& iniPath,
             const std::string& source, const std::vector<std::string>& loads, bool tsv) {
    // The check has no destination and saves nothing, so the host answers both questions with
    // empty strings.
    copier::cli::CliHost host(source, std::string(), std::string());
    shared::TProfile profile;
    profile.SetFileName(iniPath);
    profile.SetSection(copier::kCopierSection);
    // The job is built with the host and the profile, so both are declared before it and, as
    // locals, are destroyed after it.
    copier::CopyJob job(host, profile);
    // The job needs the host to be built, so the host can get its pointer to the job only now.
    // Without it Ctrl+C would not stop the check.
    host.SetJob(&job);
    // The settings alone: a job's LoadSettings also takes in a killed job's journal, which
    // writes; the check reads the journals by itself. With no INI yet, the values a first copy
    // would run with (a new setup's), though the check writes no INI.
    copier::LoadCopySettings(job.Settings(), profile,
                             shared::NoIniAt(iniPath)
                                 ? shared::WithNewSetup(parser.Options().overrides,
                                                        copier::NewSetupEntries())
                                 : parser.Options().overrides);
    if (const std::optional<int> refused = LoadCopyLists(job, loads, parser))
        return *refused;
    // Installed after the lists are loaded: from here on Ctrl+C is a request that the job picks up
    // through the host.
    shared::cli::InstallInterruptHandler();
    // The same choice the copy command makes, so the verdicts are those of the job that copy would
    // run. It reads the settings loaded above.
    const copier::JobKind kind =
        job.Settings().ImageCopy ? copier::JobKind::ImageJob : copier::JobKind::OtherFilesJob;
    // The rows are printed while the check runs, so the header has to come first.
    if (tsv)
        std::printf("path\tverdict\treason\tcrc\tsize\twidth\theight\n");
    // Both printers have the same signature; the chosen one is passed to the job as its callback
    // and writes each file's line as the verdict is reached.
    const copier::SourceCheckResult result =
        job.RunSourceCheck(kind, tsv ? PrintCheckedTsv : PrintCheckedText);
    // The counters may go to the other stream. Flushing here keeps the rows ahead of them when
    // both streams lead to the same place.
    std::fflush(stdout);

    // With tab-separated output the table stays alone on standard output.
    std::FILE* const counters = tsv ? stderr : stdout;
    const copier::SourceCheckCounts& c = result.counts;
    std::fprintf(counters,
                 "NewCount=%d\nKnownCount=%d\nScanCount=%d\nNotCopiedCount=%d\n"
                 "OutOfSizeCount=%d\nErrorSizeCount=%d\nExcludedCount=%d\nReadErrorCount=%d\n",
                 c.NewCount, c.KnownCount, c.ScanCount, c.NotCopiedCount, c.OutOfSizeCount,
                 c.ErrorSizeCount, c.ExcludedCount, c.ReadErrorCount);
    // Count() covers all failures, while the lines below name only the first ones, so the number
    // can be larger than the count of lines. The cast makes the argument fit %lld whatever type
    // int64_t is.
    std::fprintf(counters, "Failures=%lld\n", static_cast<long long>(result.failures.Count()));
    for (const copier::CopyFailure& failure : result.failures.Named())
        std::fprintf(counters, "%s=%s (%s: %s)\n",
                     failure.step == copier::FailureStep::LinkOut ? "Skipped" : "Failed",
                     shared::cli::EscapeControlBytes(failure.path).c_str(),
                     StepName(failure.step),
                     shared::cli::EscapeControlBytes(failure.reason).c_str());
    std::fflush(counters);

    // Judged after the counters are printed, so a check that was stopped still shows what it had
    // found. Its exit status is that of a refusal, because the remaining files are unknown.
    switch (result.outcome) {
    case copier::CheckOutcome::Completed:
        break;
    case copier::CheckOutcome::Aborted:
        host.Message("mirvane-cli: aborted");
        return kExitRefused;
    case copier::CheckOutcome::OutOfMemory:
    case copier::CheckOutcome::AlreadyRunning:
        return kExitRefused;
    }
    // A file or folder that could not be read may hold something new: that is not "nothing new".
    if (result.failures.Count() > result.failures.LinksOutCount()) {
        // Links that lead out are counted as failures too and are taken off here: five failures
        // with two such links are reported as three.
        host.Message("mirvane-cli: " +
                     std::to_string(result.failures.Count() - result.failures.LinksOutCount()) +
                     " file(s) or folder(s) could not be read");
        return kExitRefused;
    }
    // Links out alone leave this status as it is, unlike in the copy and list commands, where they
    // give 1.
    return c.NewCount > 0 ? 1 : 0;
}

// `fingerprint --load LIST DEST`: the fingerprints of LIST's pictures found under DEST, saved
// as LIST's fingerprint file.
int RebuildFingerprints(const shared::cli::OptionParser& parser,
                        const std::vector<std::string>& loads, const std::string& savePath) {
    const shared::cli::CommonOptions& options = parser.Options();
    // The fingerprint file is named after the one list, so several lists would leave its place
    // undecided. The call to front() below relies on this test.
    if (loads.size() != 1 || !savePath.empty())
        return parser.Refuse("fingerprint takes one --load FLS and no --save");
    // The command word is itself the first operand, so two operands mean exactly one folder.
    if (options.operands.size() != 2)
        return parser.Refuse("the DEST folder is needed");
    const std::string& listPath = loads.front();
    const std::string& dest = options.operands[1];
    if (!shared::FolderExists(dest))
        return parser.Refuse("no such folder: " + dest);
    // Held until this function returns, which spans reading the list and saving its fingerprints.
    // Another job therefore cannot change the list in between.
    copier::JobLocks locks;
    if (!locks.Add(listPath)) {
        std::fprintf(stderr, "mirvane-cli: %s is in use by another job; try again when it has ended\n",
                     shared::cli::EscapeControlBytes(listPath).c_str());
        return kExitRefused;
    }
    // This host never gets a job. It serves the list loading and the messages; Ctrl+C is noticed
    // through the function passed to RebuildLookAlikes.
    copier::cli::CliHost host(std::string(), dest, std::string());
    copier::CopyList list;
    // Loading a list needs counters to work on; their values are not printed here.
    copier::CopyCounters counters;
    const copier::CopyListFileStatus status = copier::LoadCopyList(listPath, list, counters, host);
    if (status == copier::CopyListFileStatus::CannotOpen)
        return parser.Refuse("cannot open the copy list " + listPath);
    if (status == copier::CopyListFileStatus::OutOfMemory)
        return kExitRefused;
    shared::cli::InstallInterruptHandler();
    const copier::ChCRC32 crc;
    copier::LookAlikeStore store;
    // Fills the store with the fingerprints it makes and asks the last argument whether to stop.
    const copier::RebuildCounts counts = copier::RebuildLookAlikes(
        list, dest, crc, store, [] { return shared::cli::InterruptRequested(); });
    // After an interrupt the store may hold only part of the pictures. Returning before the save
    // keeps an existing fingerprint file from being replaced by a shorter one.
    if (shared::cli::InterruptRequested()) {
        host.Message("mirvane-cli: aborted; the fingerprint file was not written");
        return 1;
    }
    const std::string looksPath = copier::LookAlikeFilePath(listPath);
    // Printed before the save, so the figures are seen even when the file cannot be written.
    std::printf("Files=%lld\nFingerprinted=%lld\nNotInList=%lld\nUndecodable=%lld\n"
                "Unreadable=%lld\n",
                static_cast<long long>(counts.files), static_cast<long long>(counts.fingerprinted),
                static_cast<long long>(counts.notInList),
                static_cast<long long>(counts.undecodable),
                static_cast<long long>(counts.unreadable));
    std::fflush(stdout);
    if (!store.Save(looksPath)) {
        host.Message("mirvane-cli: cannot save the fingerprints " +
                     shared::cli::EscapeControlBytes(looksPath) +
                     " (a file there that is not a fingerprint file is never written over)");
        return 1;
    }
    // The fingerprints are saved by now; the 1 tells a script that some files could not be read.
    // Files that are not in the list or cannot be decoded do not change the status.
    return counts.unreadable > 0 ? 1 : 0;
}

} // namespace

// Tests the command line from the general to the particular, then settles folders and INI. check
// branches off before any lock is taken; copy and list lock their files, run the job, print its
// figures and derive the exit status from the result. Each refusal returns before the job has
// started copying.
int main(int argc, char** argv) {
    std::vector<std::string> loads;
    std::string savePath;
    std::string format;
    shared::cli::OptionParser parser("mirvane-cli", kUsage, copier::kCopySettingKeys.Patterns());
    // The three functions write to the locals above by reference, so those are declared before the
    // parser. --load collects its paths in the order given; a repeated --save or --format replaces
    // the earlier value.
    parser.AddValueOption("--load", [&](const std::string& path) { loads.push_back(path); });
    parser.AddValueOption("--save", [&](const std::string& path) { savePath = path; });
    parser.AddValueOption("--format", [&](const std::string& value) { format = value; });
    // A status means the run is over already, and it is the program's exit status. Without one the
    // options can be read.
    if (const std::optional<shared::cli::ExitStatus> status = parser.Parse(argc, argv))
        return *status;
    const shared::cli::CommonOptions& options = parser.Options();

    if (options.operands.empty())
        return parser.Refuse("a command is needed: copy, list or check");
    const std::string command = options.operands.front();
    // Branches off before the tests below, as it takes a DEST folder alone and checks its own
    // operands.
    if (command == "fingerprint")
        return RebuildFingerprints(parser, loads, savePath);
    if (command != "copy" && command != "list" && command != "check")
        return parser.Refuse("unknown command '" + command + "'");
    const bool checking = command == "check";
    // An option that would have no effect is refused, so that nobody takes a list for saved or a
    // format for applied.
    if (checking && !savePath.empty())
        return parser.Refuse("check saves nothing: --save is for copy and list");
    if (!checking && !format.empty())
        return parser.Refuse("--format is for check");
    // An empty format means that the option was not given; it passes here and counts as text
    // below.
    if (!format.empty() && format != "text" && format != "tsv")
        return parser.Refuse("unknown format '" + format + "': text or tsv");
    // Skips the command word. There is at least one operand, as tested above, so begin() + 1 is a
    // valid position.
    std::vector<std::string> folders(options.operands.begin() + 1, options.operands.end());
    if (checking && folders.size() != 1)
        return parser.Refuse("check needs the SOURCE folder alone");
    if (!checking && folders.size() != 2)
        return parser.Refuse("SOURCE and DEST folders are needed");
    // The loop changes the strings in place, so the job and the INI get the cleaned form. DEST has
    // to exist as well; it is not created here.
    for (std::string& folder : folders) {
        if (!shared::FolderExists(folder))
            return parser.Refuse("no such folder: " + folder);
        // The INI keeps the folders for the window program, which needs them absolute.
        folder = std::filesystem::absolute(folder).lexically_normal().string();
        // Normalising keeps a trailing slash: "/data/in/" stays so and becomes "/data/in" here.
        // The length test spares the root folder, whose whole name is the slash.
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    }
    // A file named with --ini is taken as it is, even when it does not exist yet; the search
    // through the usual places is for runs without the option.
    const std::string iniPath = !options.iniFile.empty()
                                    ? options.iniFile
                                    : shared::LocateIniFile("mirvane", shared::ExecutableFolder(),
                                                            shared::DefaultConfigFolder());

    // A settings file in UTF-16 reads as empty and must not get single-byte lines added to it.
    if (const std::string encoding = shared::UnsupportedIniEncodingOf(iniPath); !encoding.empty()) {
        // Refused before anything is locked or loaded, so the file stays as it is.
        std::fprintf(stderr,
                     "mirvane-cli: the settings file %s is %s text, which is neither read nor "
                     "written; save it as single-byte text (ASCII or Shift-JIS)\n",
                     shared::cli::EscapeControlBytes(iniPath).c_str(), encoding.c_str());
        return kExitRefused;
    }
    // Leaves here with the same folder and INI handling as a copy, but before the locks and the
    // first-start work, which would write to the disk.
    if (checking)
        return RunCheck(parser, iniPath, folders[0], loads, format == "tsv");

    // A first start, with no INI anywhere, runs with a new setup's values and writes them once
    // the job has run: a refused run writes nothing.
    const bool firstStart = shared::NoIniAt(iniPath);

    // Every file the run reads and writes back stays locked until it ends, so that a second
    // job on any of them (a window, another command line) is refused, not left to lose updates.
    copier::JobLocks locks;
    // The INI is locked on every run, with or without lists, because the job stores its folder
    // numbers there at the end.
    std::vector<std::string> lockedFiles{iniPath};
    lockedFiles.insert(lockedFiles.end(), loads.begin(), loads.end());
    // With --load a.fls --save a.fls the same path stands in the vector twice and is passed to Add
    // twice.
    if (!savePath.empty())
        lockedFiles.push_back(savePath);
    for (const std::string& path : lockedFiles) {
        // One file in use is enough to refuse the run; nothing has been loaded or changed at this
        // point.
        if (!locks.Add(path)) {
            std::fprintf(stderr,
                         "mirvane-cli: %s is in use by another job; try again when it has ended\n",
                         path.c_str());
            return kExitRefused;
        }
    }

    // Declared after the locks and therefore destroyed before them, as is the job: the files stay
    // locked until both are gone.
    copier::cli::CliHost host(folders[0], folders[1], savePath);
    shared::TProfile profile;
    profile.SetFileName(iniPath);
    profile.SetSection(copier::kCopierSection);
    copier::CopyJob job(host, profile);
    // Needed for Ctrl+C: the host passes the abort request to this pointer.
    host.SetJob(&job);
    // The host holds the same path and gives it as the answer when the job asks where to save. It
    // is empty when --save was not given.
    job.SetPlannedCopyList(savePath);
    // Also takes in what a killed job on this INI left in its journal.
    job.LoadSettings(firstStart ? shared::WithNewSetup(options.overrides, copier::NewSetupEntries())
                                : options.overrides);

    if (const std::optional<int> refused = LoadCopyLists(job, loads, parser))
        return *refused;

    // Set up once the lists are loaded and just before the job, whose polling of the host turns
    // the interrupt into an orderly stop.
    shared::cli::InstallInterruptHandler();
    const bool listOnly = command == "list";
    // list runs the image job whatever ImageCopy says; copy lets the setting decide. The settings
    // must be loaded by now.
    const copier::JobKind kind = listOnly || job.Settings().ImageCopy
                                     ? copier::JobKind::ImageJob
                                     : copier::JobKind::OtherFilesJob;
    // The second argument makes the job enter the files in the list without copying them.
    const copier::CopyJobResult result = job.RunCopyJob(kind, listOnly);
    // Nothing was run, so no counters are printed, and returning here also skips the writing of a
    // first start's settings.
    if (result.outcome == copier::JobOutcome::Refused ||
        result.outcome == copier::JobOutcome::AlreadyRunning) {
        host.Message(std::string("mirvane-cli: ") + RefusalText(result));
        return 2;
    }
    // An aborted job gets here too, so its first start is completed like that of a finished one.
    if (firstStart)
        shared::CompleteNewSetup(iniPath, copier::kCopierSection, copier::NewSetupEntries());

    // Each table row holds a printed name and a pointer to the member it stands for. Names and
    // order of the output come from that table, and a counter added there appears here by itself.
    for (const copier::CounterInfo& counter : copier::ShownCounters())
        std::printf("%s=%d\n", counter.name, job.Counters().*(counter.field));
    // With VerifyCopies, how many of the copies were read back from the disk and found whole.
    if (job.Settings().VerifyCopies && !listOnly)
        std::printf("Verified=%d\n", job.Counters().VerifiedCount);
    // The other-files job makes no fingerprints, so its output has no look-alike lines even when
    // the setting is on.
    if (job.Settings().LookAlikes && kind == copier::JobKind::ImageJob) {
        std::printf("LookAlikeCount=%d\n", job.Counters().LookAlikeCount);
        // The host collected these reports while the job ran, so they come out in the order in
        // which they were found.
        for (const copier::LookAlikeReport& look : host.LookAlikes()) {
            const copier::CopyListEntry& key = look.archivedKey;
            // Names the archived picture by its path when one is known, else by its key. The CRC
            // is decimal here, not hexadecimal as in check's output: 0x12345678 with 1200 bytes
            // and 40x30 pixels gives "305419896,1200,40,30".
            const std::string like =
                !look.archivedCopy.empty()
                    ? shared::cli::EscapeControlBytes(look.archivedCopy)
                    : std::to_string(key.Crc) + "," + std::to_string(key.Size) + "," +
                          std::to_string(key.Width) + "," + std::to_string(key.Height);
            std::printf("LookAlike=%s (like %s, distance %d%s)\n",
                        shared::cli::EscapeControlBytes(look.source).c_str(), like.c_str(),
                        look.distance, look.skipped ? ", skipped" : "");
        }
    }
    std::printf("Failures=%lld\n", static_cast<long long>(result.failures.Count()));
    // A path is printed with its control bytes escaped: a name holding a line break must not
    // add lines of its own (a counter, say), nor an escape sequence reach the terminal.
    // A link that leads out of the source folder was left alone on purpose: it is named as
    // skipped, not as failed.
    for (const copier::CopyFailure& failure : result.failures.Named())
        std::printf("%s=%s (%s: %s)\n",
                    failure.step == copier::FailureStep::LinkOut ? "Skipped" : "Failed",
                    shared::cli::EscapeControlBytes(failure.path).c_str(), StepName(failure.step),
                    shared::cli::EscapeControlBytes(failure.reason).c_str());
    // The messages below go to standard error; flushing first keeps them after the figures when
    // both streams share a terminal.
    std::fflush(stdout);

    // The tests below are independent and can only raise the status to 1, so a run with several
    // troubles prints a message for each.
    int status = 0;
    if (result.outcome == copier::JobOutcome::Aborted) {
        host.Message("mirvane-cli: aborted");
        status = 1;
    }
    // These links are part of Count(), so the two groups are told apart by subtraction and each
    // gets its own message.
    const int64_t linksOut = result.failures.LinksOutCount();
    if (result.failures.Count() > linksOut) {
        host.Message("mirvane-cli: " + std::to_string(result.failures.Count() - linksOut) +
                     " file(s) or folder(s) could not be read or copied");
        status = 1;
    }
    if (linksOut > 0) {
        host.Message("mirvane-cli: " + std::to_string(linksOut) +
                     " link(s) leading out of the source folder were not followed "
                     "(FollowLinksOut=1 follows them)");
        status = 1;
    }
    // An empty savedPath means that there was no list to save, which is no failure. With a path,
    // anything but Done counts as one.
    if (!result.savedPath.empty() && result.saveStatus != copier::CopyListFileStatus::Done) {
        host.Message("mirvane-cli: cannot save the copy list " + result.savedPath);
        status = 1;
    }
    return status;
}
