// The files below a folder as comparable text, for tests that check what a job wrote.
#pragma once

#include <string>
#include <vector>

namespace guitest {

// The file tree below `root`: "relative/path<TAB>size<TAB>crc" lines sorted, folders as
// "relative/" lines. Empty when `root` does not exist.
std::vector<std::string> DescribeTree(const std::string& root);

} // namespace guitest
