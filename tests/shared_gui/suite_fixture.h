// The fixture files of the test program being built: each GUI test suite keeps its own in the
// folder "fixtures" beside its sources, which TEST_SOURCE_DIR names for each test program.
#pragma once

#include <string>

namespace guitest {

inline std::string Fixture(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/fixtures/" + name;
}

} // namespace guitest
