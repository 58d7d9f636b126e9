// Small image files made on the spot for tests that need pictures of a given size.
#pragma once

#include <string>

namespace guitest {

// Writes a baseline JPEG (quality 90) of the given size, making the folders above it. Its pixels
// depend on `seed`, so different seeds give different files and equal seeds equal ones.
void WriteJpeg(const std::string& path, int width, int height, int seed);

} // namespace guitest
