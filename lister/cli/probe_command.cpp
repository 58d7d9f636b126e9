#include "lister/cli/probe_command.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "shared/image_probe.h"

namespace lister::cli {

namespace {

// A probe text as a field: its bytes as held, with tab, line breaks and other control bytes
// written as \xNN so that a field never splits the line.
std::string Field(const char* text) {
    std::string field;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b == 0x7F || b == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            field += escaped;
        } else {
            field += *p;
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
    shared::ChGetImgSize probe(true);
    for (int i = first; i < argc; ++i) {
        int32_t width = 0;
        int32_t height = 0;
        const int kind = probe.ProbeImage(argv[i], width, height);
        std::printf("%s\t%d\t%d\t%d\t%s\t%s\t%s\n", argv[i], kind, width, height,
                    Field(probe.JpegType).c_str(), Field(probe.GifVersion).c_str(),
                    Field(probe.GifAnimation).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace lister::cli
