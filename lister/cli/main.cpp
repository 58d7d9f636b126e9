// ondrel-cli: Ondrel's list job without a window.
//
//   ondrel-cli [--ini FILE] [--set KEY=VALUE]... FOLDER
//   ondrel-cli probe FILE...
//   ondrel-cli --help
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <utility>
#include <vector>

#include "lister/cli/cli_host.h"
#include "lister/cli/probe_command.h"
#include "lister/core/list_job.h"
#include "lister/core/list_settings.h"
#include "shared/app_paths.h"
#include "shared/cli/interrupt.h"
#include "shared/path_text.h"
#include "shared/profile.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitAborted = 1;
constexpr int kExitRefused = 2;
// The run went to its end but some page or reduced image could not be saved. Apart from the
// refusal: a script can tell "nothing was done, the command needs changing" from "the listing
// was done, but part of it is missing on disk".
constexpr int kExitFailures = 3;

void PrintHelp() {
    std::printf(
        "Usage: ondrel-cli [--ini FILE] [--set KEY=VALUE]... FOLDER\n"
        "       ondrel-cli probe FILE...\n"
        "       ondrel-cli --help\n"
        "\n"
        "Writes Ondrel's HTML image list for FOLDER, as the window does when FOLDER is the\n"
        "current folder of its folder list: one folder, or with ContinueMaked the run of\n"
        "numbered folders starting there; with MakeSmallImage reduced JPEG copies and their\n"
        "page one folder higher.\n"
        "\n"
        "Options:\n"
        "  --ini FILE         settings file (default: ondrel.INI beside the program when it is\n"
        "                     there, otherwise ~/.config/ondrel/ondrel.INI)\n"
        "  --set KEY=VALUE    override one setting for this run only (not stored); numbers and\n"
        "                     yes/no read as the INI reads them (0 is no, any other number yes)\n"
        "  --help             show this text\n"
        "\n"
        "Settings (section [Parameters], with their defaults):\n");
    for (const lister::ListSettingKey& key : lister::kListSettingKeys)
        std::printf("  %-30s %s\n", key.key, key.defaultText);
    std::printf(
        "\n"
        "A continuous run records the folder it takes up as RunDir in the settings file.\n"
        "Messages go to standard error; progress shows there when it is a terminal.\n"
        "Ctrl+C aborts: the page being built is saved with the images listed so far.\n"
        "\n"
        "probe FILE...: prints for each file a tab-separated line: path, kind (0 not an image,\n"
        "1 JPEG, 2 GIF), width, height, JpegType, GifVersion, GifAnimation.\n"
        "\n"
        "Exit status: 0 when the run ended normally (a continuous run's end message included),\n"
        "1 after an abort, 2 when the run was refused (too few folder levels, a folder that\n"
        "cannot be opened, reduced images that would replace their sources, bad arguments),\n"
        "3 when the run finished with failures: a list page or a reduced image could not be\n"
        "saved (each is named on standard error; the run went on past it).\n");
}

int Usage(const char* problem, const char* detail = "") {
    std::fprintf(stderr, "ondrel-cli: %s%s\nTry 'ondrel-cli --help'.\n", problem, detail);
    return kExitRefused;
}

// The folder as an absolute path without a trailing separator, as the folder list holds it.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error)
        path = folder;
    return shared::WithoutTrailingSeparator(path.lexically_normal().string());
}

} // namespace

int main(int argc, char** argv) {
    // Decoders allocate and free buffers of tens of megabytes per image (the coefficients of a
    // progressive JPEG). Keeping them in the heap instead of a fresh mapping each time spares
    // the kernel zeroing the same pages again for every file of a large folder.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    if (argc >= 2 && std::strcmp(argv[1], "probe") == 0)
        return lister::cli::RunProbeCommand(argc, argv, 2);

    std::string iniPath;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::vector<std::string> folders;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            folders.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return kExitDone;
        } else if (arg == "--ini" || arg.rfind("--ini=", 0) == 0) {
            if (arg == "--ini") {
                if (++i >= argc)
                    return Usage("--ini needs a file");
                iniPath = argv[i];
            } else {
                iniPath = arg.substr(6);
            }
        } else if (arg == "--set" || arg.rfind("--set=", 0) == 0) {
            std::string assignment;
            if (arg == "--set") {
                if (++i >= argc)
                    return Usage("--set needs KEY=VALUE");
                assignment = argv[i];
            } else {
                assignment = arg.substr(6);
            }
            const std::size_t equals = assignment.find('=');
            if (equals == std::string::npos)
                return Usage("--set needs KEY=VALUE, got: ", assignment.c_str());
            const std::string key = assignment.substr(0, equals);
            if (lister::FindListSettingKey(key) == nullptr)
                return Usage("no such setting: ", key.c_str());
            overrides.emplace_back(key, assignment.substr(equals + 1));
        } else {
            return Usage("unknown option: ", arg.c_str());
        }
    }
    if (folders.size() != 1)
        return Usage(folders.empty() ? "no folder given" : "give exactly one folder");

    if (iniPath.empty())
        iniPath = shared::LocateIniFile("ondrel", shared::ExecutableFolder(),
                                        shared::DefaultConfigFolder());
    shared::TProfile profile;
    profile.SetFileName(iniPath);
    lister::ListSettings settings = lister::LoadListSettings(profile);
    for (const auto& [key, value] : overrides)
        lister::SetListSetting(settings, key, value);

    // Whether the folder must exist is the job's to say: a single-folder run lists it, a
    // continuous run only counts on from its name.
    const std::string folder = AbsoluteFolder(folders.front());

    shared::cli::InstallInterruptHandler();
    lister::cli::CliHost host(folder);
    lister::ListJob job(host, profile, settings);
    host.AttachJob(&job);
    const lister::ListRunResult result = job.RunListJob();

    switch (result) {
    case lister::ListRunResult::Completed:
    case lister::ListRunResult::ContinuousRunEnded:
        // Each failure has been named on standard error as it happened.
        return job.LastRunFailures().Any() ? kExitFailures : kExitDone;
    case lister::ListRunResult::Aborted:
        std::fprintf(stderr, "ondrel-cli: aborted; the page was saved with the images so far\n");
        return kExitAborted;
    case lister::ListRunResult::FolderNotOpened:
        std::fprintf(stderr, "ondrel-cli: cannot open folder: %s\n", folder.c_str());
        return kExitRefused;
    case lister::ListRunResult::TooFewLevels: // the host has printed the notice
    case lister::ListRunResult::ReducedImagesOverSources:
    case lister::ListRunResult::AlreadyRunning:
        return kExitRefused;
    }
    return kExitRefused;
}
