// The text rules the copier's own line files share (the crash journal, the fingerprint file):
// how a path is kept on one line and how a line is appended to a descriptor.
#pragma once

#include <string>
#include <string_view>

namespace copier {

// Appends `path` with every byte below 0x20, DEL and "%" written as "%XX" (upper-case hex), so
// that a name never breaks its line or its tab-separated field.
void AppendEscapedPath(std::string& out, std::string_view path);
// The path back from text AppendEscapedPath wrote; false when a "%" is not followed by two
// upper-case hex digits.
bool UnescapePath(std::string_view text, std::string& path);

// Writes all of `bytes` to `fd`, again after an interrupted call; false on any other failure.
bool WriteAll(int fd, std::string_view bytes);

} // namespace copier
