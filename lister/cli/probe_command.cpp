#include "lister/cli/probe_command.h"

#include <cstdio>
#include <optional>
#include <string>

#include "lister/core/list_settings.h"
#include "shared/app_paths.h"
#include "shared/cli/escaped_text.h"
#include "shared/cli/options.h"
#include "shared/new_setup.h"
#include "image/probe/image_probe.h"
#include "shared/profile.h"

namespace lister::cli {

int RunProbeCommand(int argc, char** argv, int first, const std::string& help) {
    shared::cli::OptionParser parser("ondrel-cli", help, kListSettingKeys.Patterns());
    if (const std::optional<shared::cli::ExitStatus> status = parser.Parse(argc, argv, first))
        return *status;
    const shared::cli::CommonOptions& options = parser.Options();
    if (options.operands.empty()) {
        std::fprintf(stderr, "ondrel-cli probe: no file given\n");
        return shared::cli::kExitRefused;
    }
    // The settings the list job would run with decide which kinds the probe recognises.
    const std::string iniPath = !options.iniFile.empty()
                                    ? options.iniFile
                                    : shared::LocateIniFile("ondrel", shared::ExecutableFolder(),
                                                            shared::DefaultConfigFolder());
    // The probe writes nothing: where there is no INI yet, it reads the values the new setup a
    // list run would write holds, so that it shows what that run would list.
    shared::TProfile profile;
    profile.SetFileName(iniPath);
    const ListSettings settings = LoadListSettings(
        profile, shared::NoIniAt(iniPath) ? shared::WithNewSetup(options.overrides, NewSetupEntries())
                                          : options.overrides);

    // One probe for all files: every line shows all three texts, and a text the file did not
    // rewrite is the one an earlier file left.
    // The path and the texts are fields of a tab-separated line: control bytes in them are
    // written as \xNN so that a field never splits the line.
    using shared::cli::EscapeControlBytes;
    image::ChGetImgSize probe(image::GifAnimationSearch::Search, ImageTypesOf(settings));
    for (const std::string& path : options.operands) {
        const image::ProbeResult result = probe.ProbeImage(path);
        std::printf("%s\t%d\t%d\t%d\t%s\t%s\t%s\n", EscapeControlBytes(path).c_str(),
                    image::ImageKindNumber(result.kind), result.width, result.height,
                    EscapeControlBytes(result.jpegType).c_str(),
                    EscapeControlBytes(result.gifVersion).c_str(),
                    EscapeControlBytes(result.gifAnimation).c_str());
    }
    return std::fflush(stdout) == 0 ? shared::cli::kExitDone : shared::cli::kExitRefused;
}

} // namespace lister::cli
