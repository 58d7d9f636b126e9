/*
 * Turns search-list text into entries and back, and carries that text to and from disk. A read
 * takes in the whole file before any of it is parsed; a write formats every entry first and then
 * replaces the file in one synced step.
 */
#include "copier/core/search_list.h"

#include <cerrno>
#include <cstdio>

#include "shared/atomic_file.h"

namespace copier {

std::vector<std::string> ParseSearchList(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            entries.emplace_back(bytes.substr(start)); // a last line without an ending
            break;
        }
        entries.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        // CR LF is one line end: without this step "a", CR LF, "b" would give "a", "" and "b". A
        // line end that closes the text leaves start at its size, so no empty entry follows it.
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    return entries;
}

std::string FormatSearchList(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        text += "\r\n";
    }
    return text;
}

SearchListStatus ReadSearchListFile(const std::string& path, std::vector<std::string>& entries) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return SearchListStatus::CannotOpen;
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart, and it must
    // be asked before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return SearchListStatus::ReadFailed;
    entries = ParseSearchList(bytes);
    return SearchListStatus::Done;
}

SearchListStatus WriteSearchListFile(const std::string& path,
                                     const std::vector<std::string>& entries) {
    return shared::ReplaceFileAtomically(path, FormatSearchList(entries), shared::Durability::Sync)
               ? SearchListStatus::Done
               : SearchListStatus::WriteFailed;
}

} // namespace copier
