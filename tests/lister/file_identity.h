// What tells that a file was left untouched: the same inode (an atomic replacement makes a new
// one) and the same last-write time.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace listertest {

struct FileIdentity {
    uint64_t inode = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Of the name itself (a link is not followed); all zero when there is nothing.
inline FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<uint64_t>(info.st_ino), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

} // namespace listertest
