#include "lister/cli/probe_command.h"

#include <cstdio>
#include <string>

#include "shared/cli/escaped_text.h"
#include "shared/image_probe.h"

namespace lister::cli {

int RunProbeCommand(int argc, char** argv, int first) {
    if (first >= argc) {
        std::fprintf(stderr, "ondrel-cli probe: no file given\n");
        return 2;
    }
    // One probe for all files: every line shows all three texts, and a text the file did not
    // rewrite is the one an earlier file left.
    // The path and the texts are fields of a tab-separated line: control bytes in them are
    // written as \xNN so that a field never splits the line.
    using shared::cli::EscapeControlBytes;
    shared::ChGetImgSize probe;
    for (int i = first; i < argc; ++i) {
        const shared::ProbeResult result = probe.ProbeImage(argv[i]);
        std::printf("%s\t%d\t%d\t%d\t%s\t%s\t%s\n", EscapeControlBytes(argv[i]).c_str(),
                    static_cast<int>(result.kind), result.width, result.height,
                    EscapeControlBytes(result.jpegType).c_str(),
                    EscapeControlBytes(result.gifVersion).c_str(),
                    EscapeControlBytes(result.gifAnimation).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace lister::cli
