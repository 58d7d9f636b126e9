// `ondrel-cli probe FILE...`: what the header probe reports for each file, one tab-separated
// line each: path, kind (0 none, 1 JPEG, 2 GIF), width, height, JpegType, GifVersion,
// GifAnimation. The texts are those the probe holds right after probing that file.
#pragma once

namespace lister::cli {

int RunProbeCommand(int argc, char** argv, int first);

} // namespace lister::cli
