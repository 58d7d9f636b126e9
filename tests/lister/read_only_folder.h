// A folder that refuses new files for real, also to root, whom permission bits do not stop (the
// tests run as root): the folder is bind-mounted onto itself read-only. Needs root and a kernel
// that lets us mount; tests skip when it cannot be had.
#pragma once

#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace listertest {

class ReadOnlyFolder {
public:
    ReadOnlyFolder() = default;
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Makes the existing `folder` read-only with what it holds now. False when not allowed.
    bool Make(const std::string& folder) {
        if (geteuid() != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        folder_ = folder;
        return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                       nullptr) == 0;
    }
    ~ReadOnlyFolder() {
        if (!folder_.empty())
            ::umount2(folder_.c_str(), MNT_DETACH);
    }

private:
    std::string folder_;
};

} // namespace listertest
