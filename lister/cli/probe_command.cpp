#include "lister/cli/probe_command.h"

#include <cstdio>
#include <string>

#include "shared/image_probe.h"

namespace lister::cli {

namespace {

// A probe text as a field: its bytes as held, with tab, line breaks and other control bytes
// written as \xNN so that a field never splits the line.
std::string Field(const std::string& text) {
    std::string field;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            field += escaped;
        } else {
            field += c;
        }
    }
    return field;
}

} // namespace

int RunProbeCommand(int argc, char** argv, int first) {
    if (first >= argc) {
        std::fprintf(stderr, "ondrel-cli probe: no file given\n");
        return 2;
    }
    // One probe for all files: every line shows all three texts, and a text the file did not
    // rewrite is the one an earlier file left.
    shared::ChGetImgSize probe;
    for (int i = first; i < argc; ++i) {
        const shared::ProbeResult result = probe.ProbeImage(argv[i]);
        std::printf("%s\t%d\t%d\t%d\t%s\t%s\t%s\n", argv[i], static_cast<int>(result.kind),
                    result.width, result.height, Field(result.jpegType).c_str(),
                    Field(result.gifVersion).c_str(), Field(result.gifAnimation).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace lister::cli
