// Compares a copy-list file with the destination tree it describes, by content: every entry must
// have its copy, every copy its entry, and no content may be copied twice. Used after jobs that
// were killed or raced, where the counters alone cannot tell what reached the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "test_files.h"
#include "tests/support/temp_folder.h"

namespace copiertest {

// The (CRC, size) of each line of a copy-list file.
inline std::vector<std::pair<uint32_t, uint32_t>> ListKeys(const std::string& listPath) {
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    const std::string text = testsupport::Exists(listPath) ? testsupport::ReadFile(listPath) : "";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const std::size_t comma = line.find(',');
        keys.emplace_back(static_cast<uint32_t>(std::stoul(line.substr(0, comma))),
                          static_cast<uint32_t>(std::stoul(line.substr(comma + 1))));
    }
    return keys;
}

// "" when list and tree agree, else what is wrong (the first few faults of each kind).
inline std::string ArchiveMismatch(const std::string& listPath, const std::string& dest) {
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::string>> copies;
    for (const std::string& file : FilesUnder(dest)) {
        const std::string bytes = testsupport::ReadFile(dest + "/" + file);
        const auto crc = static_cast<uint32_t>(crc32(
            0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        copies[{crc, static_cast<uint32_t>(bytes.size())}].push_back(file);
    }
    std::map<std::pair<uint32_t, uint32_t>, int> entries;
    for (const auto& key : ListKeys(listPath))
        ++entries[key];
    std::string faults;
    for (const auto& [key, files] : copies) {
        if (files.size() > 1)
            faults += "copied twice: " + files[0] + " and " + files[1] + "\n";
        if (!entries.count(key))
            faults += "copy without entry: " + files[0] + "\n";
    }
    for (const auto& [key, count] : entries) {
        if (!copies.count(key))
            faults += "entry without copy: " + std::to_string(key.first) + "\n";
        if (count > 1)
            faults += "entry listed twice: " + std::to_string(key.first) + "\n";
    }
    return faults;
}

} // namespace copiertest
