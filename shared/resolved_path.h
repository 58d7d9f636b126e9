// One spelling per file for everything that keys on a file's identity (the job locks, the copy
// journal): the path made absolute against the current folder first, then its links followed as
// far as they exist. Resolving a relative path before making it absolute would give a relative
// name while the file is missing and an absolute one once it exists, so one process would meet
// the same file under two names.
#pragma once

#include <string>

namespace shared {

// `path` against the current folder, unchanged when it is already absolute ("" stays "").
std::string AbsolutePath(const std::string& path);

// AbsolutePath, then every link and "." or ".." of the part that exists resolved; the part that
// does not exist yet is kept as written, lexically normalised.
std::string ResolvedFilePath(const std::string& path);

} // namespace shared
