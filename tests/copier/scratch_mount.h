// A small tmpfs the test mounts on a folder of its own, to meet a full disk or a read-only file
// system for real. Needs root and a kernel that lets us mount; tests skip when it cannot be had.
#pragma once

#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace copiertest {

class ScratchMount {
public:
    // Mounts a tmpfs of `kibibytes` on `folder` (which must exist). False when not allowed.
    bool Mount(const std::string& folder, int kibibytes) {
        if (geteuid() != 0)
            return false;
        const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0777";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        folder_ = folder;
        return true;
    }
    // New size, keeping the contents.
    bool Resize(int kibibytes) {
        const std::string options = "size=" + std::to_string(kibibytes) + "k";
        return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
    }
    bool MakeReadOnly() {
        return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ScratchMount() {
        if (!folder_.empty())
            ::umount2(folder_.c_str(), MNT_DETACH);
    }

private:
    std::string folder_;
};

} // namespace copiertest
