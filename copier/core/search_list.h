// The search-list file "*.SLS": the other-files job's search extensions, one per line.
// Written with CR LF after every entry (an empty list gives an empty file); read with CR, LF or
// CR LF ending a line, a last line without an ending counted, every line an entry exactly as it
// stands (empty ones included), and reading stopped at a NUL byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace copier {

std::vector<std::string> ParseSearchList(std::string_view bytes);
std::string FormatSearchList(const std::vector<std::string>& entries);

enum class SearchListStatus { Done, CannotOpen, ReadFailed, WriteFailed };

// Reads the file; `entries` is replaced only when the file was read.
SearchListStatus ReadSearchListFile(const std::string& path, std::vector<std::string>& entries);
// Creates or replaces the file (atomically) with the entries.
SearchListStatus WriteSearchListFile(const std::string& path,
                                     const std::vector<std::string>& entries);

} // namespace copier
