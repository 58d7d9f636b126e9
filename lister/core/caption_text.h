// What a cell's caption says of an image, before a page escapes it for its own encoding: the
// classic page and the modern page write the same words.
#pragma once

#include <cstdint>
#include <string>

#include "image/probe/image_probe.h"

namespace lister {

// The caption's type text: the version a GIF names, the type read from a JPEG's segments, the
// format's own name for the other kinds; empty for what is not an image.
std::string CaptionTypeText(const image::ProbeResult& image);

// A clock field of the caption's time: two digits, zero-padded.
std::string TwoDigits(int32_t value);

} // namespace lister
