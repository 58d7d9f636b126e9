// Path text helpers. Paths are the file system's own bytes with "/" as the separator; the root
// folder is "/". Splitting mirrors how the programs have always cut paths at the last separator,
// so that the root's parent is the empty text and joining "" with a name gives "/name" again.
#pragma once

#include <string>
#include <string_view>

namespace shared {

inline constexpr char kSeparator = '/';

// The text after the last separator ("" when there is none).
std::string LastComponent(std::string_view path);
// The text before the last separator (the path itself when there is none; "" for "/x").
std::string WithoutLastComponent(std::string_view path);
// folder + "/" + name; a folder that already ends in "/" (the root) gets no second one.
std::string JoinPath(std::string_view folder, std::string_view name);
// The number of separators in a path: how many levels deep it is ("/a" is 1, "/a/b" is 2).
int SeparatorCount(std::string_view path);
// Drops one trailing separator unless the path is the root itself.
std::string WithoutTrailingSeparator(std::string_view path);

} // namespace shared
