// `ondrel-cli probe [--ini FILE] [--set KEY=VALUE]... FILE...`: what the header probe reports
// for each file, one tab-separated line each: path, kind (0 none, 1 JPEG, 2 GIF, and with
// MoreImageTypes 3 PNG, 4 WebP, 5 HEIC, 6 AVIF), width, height, JpegType, GifVersion,
// GifAnimation. The texts are those the probe holds right after probing that file. The kinds
// recognised are the ones the list job recognises with the same settings file and overrides.
#pragma once

#include <string>

namespace lister::cli {

// Parses argv[first] onwards (the options the list command takes, but --jobs); `help` is what
// --help prints.
int RunProbeCommand(int argc, char** argv, int first, const std::string& help);

} // namespace lister::cli
