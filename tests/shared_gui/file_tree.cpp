/*
 * Walks a folder recursively and turns each entry into one line of text, so that two trees can be
 * compared as plain lists of strings.
 */
#include "tests/shared_gui/file_tree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <zlib.h>

namespace guitest {

std::vector<std::string> DescribeTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    if (!fs::exists(root))
        return lines;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // The trailing slash tells a folder from a file and keeps empty folders in the result.
        if (entry.is_directory()) {
            lines.push_back(relative + "/");
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        const std::string bytes = buffer.str();
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
                                static_cast<uInt>(bytes.size()));
        lines.push_back(relative + "\t" + std::to_string(bytes.size()) + "\t" +
                        std::to_string(crc));
    }
    // Directory iteration has no specified order, so without the sort equal trees could compare
    // unequal.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace guitest
