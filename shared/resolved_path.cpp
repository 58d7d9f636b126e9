/*
 * Makes a path absolute, then follows its links through the file system.
 */
#include "shared/resolved_path.h"

#include <filesystem>

namespace shared {

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

std::string ResolvedFilePath(const std::string& path) {
    if (path.empty())
        return {};
    const std::filesystem::path absolute = AbsolutePath(path);
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    // When links cannot be followed, for instance because they form a loop, the absolute path is
    // only tidied as text.
    if (error || resolved.empty())
        resolved = absolute.lexically_normal();
    return resolved.string();
}

} // namespace shared
