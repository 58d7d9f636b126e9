// ondrel-cli: Ondrel's list job without a window.
//
//   ondrel-cli [--ini FILE] [--set KEY=VALUE]... [--jobs N] FOLDER
//   ondrel-cli probe [--ini FILE] [--set KEY=VALUE]... FILE...
//   ondrel-cli --help | --version
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <optional>
#include <string>

#include "lister/cli/cli_host.h"
#include "lister/cli/probe_command.h"
#include "lister/core/list_job.h"
#include "lister/core/list_settings.h"
#include "shared/app_paths.h"
#include "shared/cli/interrupt.h"
#include "shared/cli/options.h"
#include "shared/new_setup.h"
#include "shared/path_text.h"
#include "shared/profile.h"

namespace {

using shared::cli::kExitAborted;
using shared::cli::kExitDone;
using shared::cli::kExitRefused;

std::string HelpText() {
    std::string help =
        "Usage: ondrel-cli [--ini FILE] [--set KEY=VALUE]... [--jobs N] FOLDER\n"
        "       ondrel-cli probe [--ini FILE] [--set KEY=VALUE]... FILE...\n"
        "       ondrel-cli --help | --version\n"
        "\n"
        "Writes Ondrel's HTML image list for FOLDER, as the window does when FOLDER is the\n"
        "current folder of its folder list: one folder, or with ContinueMaked the run of\n"
        "numbered folders starting there; with MakeSmallImage reduced JPEG copies and their\n"
        "page one folder higher.\n"
        "\n"
        "Options:\n"
        "  --ini FILE         settings file (default: ondrel.INI beside the program when it is\n"
        "                     there, otherwise ~/.config/ondrel/ondrel.INI); where there is\n"
        "                     none, a new one is written with MoreImageTypes=1\n"
        "  --set KEY=VALUE    override one setting for this run only (not stored), read as the\n"
        "                     line KEY=VALUE in the settings file would be (0 is no, any other\n"
        "                     number yes)\n"
        "  --jobs N           make the reduced images on N threads (0: one per core; the\n"
        "                     same as --set Jobs=N); the files made are the same for any N\n"
        "  --                 everything after it is the folder, even when it starts with -\n"
        "  -h, --help         show this text\n"
        "  --version          show the program's version\n"
        "\n"
        "Settings (section [Parameters], with their defaults):\n";
    for (const auto& key : lister::kListSettingKeys.Keys()) {
        char line[128];
        std::snprintf(line, sizeof line, "  %-30s %s\n", key.key, key.defaultText);
        help += line;
    }
    help +=
        "\n"
        "A continuous run records the folder it takes up as RunDir in the settings file.\n"
        "Messages go to standard error; progress shows there when it is a terminal.\n"
        "Ctrl+C aborts: the page being built is saved with the images listed so far.\n"
        "\n"
        "probe FILE...: prints for each file a tab-separated line: path, kind (0 not an image,\n"
        "1 JPEG, 2 GIF, and with MoreImageTypes set 3 PNG, 4 WebP, 5 HEIC, 6 AVIF), width,\n"
        "height, JpegType, GifVersion, GifAnimation. It reads MoreImageTypes from the settings\n"
        "file and --set as a list run does (--set MoreImageTypes=1 for one run); with no\n"
        "settings file, those of the new setup a list run would write, writing none.\n"
        "\n"
        "Exit status: 0 when the run ended normally (a continuous run's end message included),\n"
        "1 after an abort, 2 when the run was refused (too few folder levels, a folder that\n"
        "cannot be opened, reduced images that would replace their sources, a MaxPixel no\n"
        "reduced image can have, bad arguments);\n"
        "1 also when the run went to its end but a list page or a reduced image was not\n"
        "written (each is named on standard error with why; the run went on past it).\n"
        "Pages and reduced images are never written through a symbolic link, a page only over\n"
        "an HTML page and a reduced image only over a reduced image this program made;\n"
        "anything else standing there is left and named.\n";
    return help;
}

// The folder as an absolute path without a trailing separator, as the folder list holds it.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error)
        path = folder;
    return shared::WithoutTrailingSeparator(path.lexically_normal().string());
}

// The value of --jobs: a decimal number from 0 to 9999.
std::optional<int32_t> ThreadCount(const std::string& text) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<int32_t>(std::stoi(text));
}

} // namespace

int main(int argc, char** argv) {
    // Decoders allocate and free buffers of tens of megabytes per image (the coefficients of a
    // progressive JPEG). Keeping them in the heap instead of a fresh mapping each time spares
    // the kernel zeroing the same pages again for every file of a large folder.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    if (argc >= 2 && std::strcmp(argv[1], "probe") == 0)
        return lister::cli::RunProbeCommand(argc, argv, 2, HelpText());

    shared::cli::OptionParser parser("ondrel-cli", HelpText(), lister::kListSettingKeys.Patterns());
    std::optional<int32_t> jobs;
    bool jobsValid = true;
    parser.AddValueOption("--jobs", [&](const std::string& value) {
        jobs = ThreadCount(value);
        jobsValid = jobs.has_value();
    });
    if (const std::optional<shared::cli::ExitStatus> status = parser.Parse(argc, argv))
        return *status;
    if (!jobsValid)
        return parser.Refuse("--jobs takes a number of threads, 0 for one per core");
    const shared::cli::CommonOptions& options = parser.Options();
    if (options.operands.size() != 1)
        return parser.Refuse(options.operands.empty() ? "no folder given"
                                                      : "give exactly one folder");

    const std::string iniPath = !options.iniFile.empty()
                                    ? options.iniFile
                                    : shared::LocateIniFile("ondrel", shared::ExecutableFolder(),
                                                            shared::DefaultConfigFolder());
    // A first start, with no INI anywhere, runs with a new setup's values and writes them once
    // the job has run: a refused run writes nothing.
    const bool firstStart = shared::NoIniAt(iniPath);
    shared::TProfile profile;
    profile.SetFileName(iniPath);
    lister::ListSettings settings = lister::LoadListSettings(
        profile, firstStart ? shared::WithNewSetup(options.overrides, lister::NewSetupEntries())
                            : options.overrides);
    if (jobs)
        settings.Jobs = *jobs;

    // Whether the folder must exist is the job's to say: a single-folder run lists it, a
    // continuous run only counts on from its name.
    const std::string folder = AbsoluteFolder(options.operands.front());

    shared::cli::InstallInterruptHandler();
    lister::cli::CliHost host(folder);
    lister::ListJob job(host, profile, settings);
    host.AttachJob(&job);
    const lister::ListRunResult result = job.RunListJob();
    if (firstStart && (result == lister::ListRunResult::Completed ||
                       result == lister::ListRunResult::ContinuousRunEnded ||
                       result == lister::ListRunResult::Aborted))
        shared::CompleteNewSetup(iniPath, lister::kParametersSection, lister::NewSetupEntries());

    switch (result) {
    case lister::ListRunResult::Completed:
    case lister::ListRunResult::ContinuousRunEnded:
        // Each failure has been named on standard error as it happened.
        return job.LastRunFailures().Any() ? kExitAborted : kExitDone;
    case lister::ListRunResult::Aborted:
        std::fprintf(stderr, "ondrel-cli: aborted; the page was saved with the images so far\n");
        return kExitAborted;
    case lister::ListRunResult::FolderNotOpened:
        std::fprintf(stderr, "ondrel-cli: cannot open folder: %s\n", folder.c_str());
        return kExitRefused;
    case lister::ListRunResult::TooFewLevels: // the host has printed the notice
    case lister::ListRunResult::ReducedImagesOverSources:
    case lister::ListRunResult::MaxPixelUnusable:
    case lister::ListRunResult::AlreadyRunning:
        return kExitRefused;
    }
    return kExitRefused;
}
