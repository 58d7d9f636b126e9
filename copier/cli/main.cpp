// mirvane-cli: runs Mirvane's copy job without a window, for batch use and benchmarks.
#include <cstdio>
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
#include "shared/profile.h"

namespace {

using shared::cli::kExitRefused;

constexpr const char* kUsage =
    R"(Usage: mirvane-cli copy|list [--ini FILE] [--set KEY=VALUE]... [--load FLS]...
                   [--save FLS] SOURCE DEST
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
                  ~/.config/mirvane/mirvane.INI)
  --set KEY=VALUE override one setting for this run only (not stored), read as the
                  line KEY=VALUE in the settings file would be: ImageCopy,
                  SmallImageCopy, CopyImageSize, DestFolderNumber, CopyFilesInFolder,
                  UnderMakedFolder, NoExtensionNoCopy, FlagRenameNumber, RenameNumber,
                  RenumberDigit, ErrorSizeX, ErrorSizeY, MoreImageTypes, CopyFromDir,
                  CopyToDir, NoCollectionExtensionN, SearchExtensionN, FollowLinksOut (an
                  empty list entry ends the list there; an empty NoCollectionExtension0
                  gives the built-in list; MoreImageTypes=1 makes PNG, WebP, HEIC and AVIF
                  images too; FollowLinksOut=1 follows links out of SOURCE),
                  LookAlikes, LookAlikeDistance, LookAlikeSkip
  fingerprint     make the fingerprint file FLS.looks again from the archive: every
                  image under DEST whose key the copy list FLS holds
  --load FLS      add the entries of a copy-list file first (may be repeated)
  --save FLS      save the copy list there when the job ends (also after Ctrl+C);
                  without it nothing is saved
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

Exit status: 0 every new file placed; 1 aborted, some files failed, a link out was skipped,
or the list could not be saved; 2 bad arguments or a refused run (also when another job holds the INI or a list).
)";

// Why a run was not started, in the words of the command line's options.
const char* RefusalText(const copier::CopyJobResult& result) {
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
    }
    return "";
}

// `fingerprint --load LIST DEST`: the fingerprints of LIST's pictures found under DEST, saved
// as LIST's fingerprint file.
int RebuildFingerprints(const shared::cli::OptionParser& parser,
                        const std::vector<std::string>& loads, const std::string& savePath) {
    const shared::cli::CommonOptions& options = parser.Options();
    if (loads.size() != 1 || !savePath.empty())
        return parser.Refuse("fingerprint takes one --load FLS and no --save");
    if (options.operands.size() != 2)
        return parser.Refuse("the DEST folder is needed");
    const std::string& listPath = loads.front();
    const std::string& dest = options.operands[1];
    if (!shared::FolderExists(dest))
        return parser.Refuse("no such folder: " + dest);
    copier::JobLocks locks;
    if (!locks.Add(listPath)) {
        std::fprintf(stderr, "mirvane-cli: %s is in use by another job; try again when it has ended\n",
                     shared::cli::EscapeControlBytes(listPath).c_str());
        return kExitRefused;
    }
    copier::cli::CliHost host(std::string(), dest, std::string());
    copier::CopyList list;
    copier::CopyCounters counters;
    const copier::CopyListFileStatus status = copier::LoadCopyList(listPath, list, counters, host);
    if (status == copier::CopyListFileStatus::CannotOpen)
        return parser.Refuse("cannot open the copy list " + listPath);
    if (status == copier::CopyListFileStatus::OutOfMemory)
        return kExitRefused;
    shared::cli::InstallInterruptHandler();
    const copier::ChCRC32 crc;
    copier::LookAlikeStore store;
    const copier::RebuildCounts counts = copier::RebuildLookAlikes(
        list, dest, crc, store, [] { return shared::cli::InterruptRequested(); });
    if (shared::cli::InterruptRequested()) {
        host.Message("mirvane-cli: aborted; the fingerprint file was not written");
        return 1;
    }
    const std::string looksPath = copier::LookAlikeFilePath(listPath);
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
    return counts.unreadable > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> loads;
    std::string savePath;
    shared::cli::OptionParser parser("mirvane-cli", kUsage, copier::kCopySettingKeys.Patterns());
    parser.AddValueOption("--load", [&](const std::string& path) { loads.push_back(path); });
    parser.AddValueOption("--save", [&](const std::string& path) { savePath = path; });
    if (const std::optional<shared::cli::ExitStatus> status = parser.Parse(argc, argv))
        return *status;
    const shared::cli::CommonOptions& options = parser.Options();

    if (options.operands.empty())
        return parser.Refuse("a command is needed: copy or list");
    const std::string command = options.operands.front();
    if (command == "fingerprint")
        return RebuildFingerprints(parser, loads, savePath);
    if (command != "copy" && command != "list")
        return parser.Refuse("unknown command '" + command + "'");
    std::vector<std::string> folders(options.operands.begin() + 1, options.operands.end());
    if (folders.size() != 2)
        return parser.Refuse("SOURCE and DEST folders are needed");
    for (std::string& folder : folders) {
        if (!shared::FolderExists(folder))
            return parser.Refuse("no such folder: " + folder);
        // The INI keeps the folders for the window program, which needs them absolute.
        folder = std::filesystem::absolute(folder).lexically_normal().string();
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    }
    const std::string iniPath = !options.iniFile.empty()
                                    ? options.iniFile
                                    : shared::LocateIniFile("mirvane", shared::ExecutableFolder(),
                                                            shared::DefaultConfigFolder());

    // A settings file in UTF-16 reads as empty and must not get single-byte lines added to it.
    if (const std::string encoding = shared::UnsupportedIniEncodingOf(iniPath); !encoding.empty()) {
        std::fprintf(stderr,
                     "mirvane-cli: the settings file %s is %s text, which is neither read nor "
                     "written; save it as single-byte text (ASCII or Shift-JIS)\n",
                     shared::cli::EscapeControlBytes(iniPath).c_str(), encoding.c_str());
        return kExitRefused;
    }

    // Every file the run reads and writes back stays locked until it ends, so that a second
    // job on any of them (a window, another command line) is refused, not left to lose updates.
    copier::JobLocks locks;
    std::vector<std::string> lockedFiles{iniPath};
    lockedFiles.insert(lockedFiles.end(), loads.begin(), loads.end());
    if (!savePath.empty())
        lockedFiles.push_back(savePath);
    for (const std::string& path : lockedFiles) {
        if (!locks.Add(path)) {
            std::fprintf(stderr,
                         "mirvane-cli: %s is in use by another job; try again when it has ended\n",
                         path.c_str());
            return kExitRefused;
        }
    }

    copier::cli::CliHost host(folders[0], folders[1], savePath);
    shared::TProfile profile;
    profile.SetFileName(iniPath);
    profile.SetSection(copier::kCopierSection);
    copier::CopyJob job(host, profile);
    host.SetJob(&job);
    job.SetPlannedCopyList(savePath);
    // Also takes in what a killed job on this INI left in its journal.
    job.LoadSettings(options.overrides);

    for (const std::string& path : loads) {
        const copier::CopyListFileStatus status = job.LoadCopyList(path);
        if (status == copier::CopyListFileStatus::CannotOpen)
            return parser.Refuse("cannot open the copy list " + path);
        if (status == copier::CopyListFileStatus::OutOfMemory)
            return kExitRefused;
    }

    shared::cli::InstallInterruptHandler();
    const bool listOnly = command == "list";
    const copier::JobKind kind = listOnly || job.Settings().ImageCopy
                                     ? copier::JobKind::ImageJob
                                     : copier::JobKind::OtherFilesJob;
    const copier::CopyJobResult result = job.RunCopyJob(kind, listOnly);
    if (result.outcome == copier::JobOutcome::Refused ||
        result.outcome == copier::JobOutcome::AlreadyRunning) {
        host.Message(std::string("mirvane-cli: ") + RefusalText(result));
        return 2;
    }

    for (const copier::CounterInfo& counter : copier::ShownCounters())
        std::printf("%s=%d\n", counter.name, job.Counters().*(counter.field));
    if (job.Settings().LookAlikes && kind == copier::JobKind::ImageJob) {
        std::printf("LookAlikeCount=%d\n", job.Counters().LookAlikeCount);
        for (const copier::LookAlikeReport& look : host.LookAlikes()) {
            const copier::CopyListEntry& key = look.archivedKey;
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
    std::fflush(stdout);

    int status = 0;
    if (result.outcome == copier::JobOutcome::Aborted) {
        host.Message("mirvane-cli: aborted");
        status = 1;
    }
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
    if (!result.savedPath.empty() && result.saveStatus != copier::CopyListFileStatus::Done) {
        host.Message("mirvane-cli: cannot save the copy list " + result.savedPath);
        status = 1;
    }
    return status;
}
