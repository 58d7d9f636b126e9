// File helpers for the copier's tests: small files that the image probe takes for a JPEG or a
// GIF of a given pixel size (the markers it reads and nothing more; `salt` makes files of equal
// size differ in their bytes and CRC), and listings of what a job left in a folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace copiertest {

inline std::string JpegBytes(int width, int height, const std::string& salt = "") {
    std::string b = "\xFF\xD8";
    // SOF0: length 17, precision 8, height, width, then three components.
    b += std::string("\xFF\xC0\x00\x11\x08", 5);
    b += static_cast<char>((height >> 8) & 0xFF);
    b += static_cast<char>(height & 0xFF);
    b += static_cast<char>((width >> 8) & 0xFF);
    b += static_cast<char>(width & 0xFF);
    b += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    b += salt;
    b += "\xFF\xD9";
    return b;
}

inline std::string GifBytes(int width, int height, const std::string& salt = "") {
    std::string b = "GIF89a";
    b += static_cast<char>(width & 0xFF);
    b += static_cast<char>((width >> 8) & 0xFF);
    b += static_cast<char>(height & 0xFF);
    b += static_cast<char>((height >> 8) & 0xFF);
    b += std::string("\x00\x00\x00", 3);
    b += salt;
    b += std::string("\x00\x3B", 2);
    return b;
}

// Every name in the folder, hidden ones too, sorted.
inline std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every file below the folder as a path relative to it, sorted.
inline std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// A chain of folders, each named `name`, one inside the other below `base`, deep enough that the
// full path of the deepest ones passes the system's path-length limit. Made and removed through
// folder descriptors, since no path reaches its deep end.
class DeepFolderChain {
public:
    DeepFolderChain(const std::string& base, const std::string& name, int levels) : name_(name) {
        int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < levels && fd >= 0; ++i) {
            fds_.push_back(fd);
            ::mkdirat(fd, name.c_str(), 0755);
            fd = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~DeepFolderChain() {
        // Deepest first: each folder is empty by the time its parent removes it.
        for (auto it = fds_.rbegin(); it != fds_.rend(); ++it) {
            ::unlinkat(*it, name_.c_str(), AT_REMOVEDIR);
            ::close(*it);
        }
    }
    DeepFolderChain(const DeepFolderChain&) = delete;
    DeepFolderChain& operator=(const DeepFolderChain&) = delete;

    bool Made() const { return !fds_.empty(); }

private:
    std::string name_;
    std::vector<int> fds_; // fds_[i] is the folder that holds level i
};

} // namespace copiertest
