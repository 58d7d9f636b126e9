/*
 * Cuts, joins and counts path text by the separator character alone, without asking the file
 * system.
 */
#include "shared/path_text.h"

namespace shared {

std::string LastComponent(std::string_view path) {
    const auto pos = path.rfind(kSeparator);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(pos + 1));
}

std::string WithoutLastComponent(std::string_view path) {
    const auto pos = path.rfind(kSeparator);
    return pos == std::string_view::npos ? std::string(path) : std::string(path.substr(0, pos));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string result(folder);
    // An empty folder gets a separator too, so "" and "a" give "/a", undoing the cut in
    // WithoutLastComponent.
    if (result.empty() || result.back() != kSeparator)
        result.push_back(kSeparator);
    result.append(name);
    return result;
}

int SeparatorCount(std::string_view path) {
    int count = 0;
    for (char c : path)
        count += c == kSeparator ? 1 : 0;
    return count;
}

std::string WithoutTrailingSeparator(std::string_view path) {
    // The size test keeps "/" whole; "/a//" loses one separator and becomes "/a/".
    if (path.size() > 1 && path.back() == kSeparator)
        path.remove_suffix(1);
    return std::string(path);
}

} // namespace shared
