// A small exFAT file system in an image file, mounted through FUSE (exfat-fuse) on a folder of the
// test's own, to meet a file system without hard links, unnamed files or a no-replace rename for
// real. Needs root, /dev/fuse, a free loop device, mkfs.exfat and mount.exfat-fuse; Mount says
// why when it cannot be had, and the test skips with that reason.
#pragma once

#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/run_program.h"

namespace copiertest {

class ExfatMount {
public:
    // Makes a `mebibytes` image at `image` and mounts it on `folder` (which must exist). Empty
    // when mounted, else why not.
    std::string Mount(const std::string& image, const std::string& folder, int mebibytes) {
        if (geteuid() != 0)
            return "needs root to mount";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "no /dev/fuse";
        using testsupport::ShellQuoted;
        const testsupport::ProgramRun made = testsupport::RunShell(
            "truncate -s " + std::to_string(mebibytes) + "M " + ShellQuoted(image) +
            " && mkfs.exfat " + ShellQuoted(image) + " >/dev/null 2>&1");
        if (made.status != 0)
            return "cannot make an exFAT image (mkfs.exfat from exfatprogs)";
        const testsupport::ProgramRun loop =
            testsupport::RunShell("losetup -f --show " + ShellQuoted(image) + " 2>/dev/null");
        if (loop.status != 0 || loop.out.empty())
            return "no free loop device";
        device_ = loop.out.substr(0, loop.out.find('\n'));
        const testsupport::ProgramRun mounted = testsupport::RunShell(
            "mount.exfat-fuse " + ShellQuoted(device_) + " " + ShellQuoted(folder) + " 2>&1");
        if (mounted.status != 0) {
            Detach();
            return "cannot mount through exfat-fuse: " + mounted.out;
        }
        folder_ = folder;
        return "";
    }
    ~ExfatMount() {
        if (!folder_.empty())
            (void)testsupport::RunShell("umount " + testsupport::ShellQuoted(folder_));
        Detach();
    }

private:
    void Detach() {
        if (!device_.empty())
            (void)testsupport::RunShell("losetup -d " + testsupport::ShellQuoted(device_));
        device_.clear();
    }

    std::string folder_;
    std::string device_;
};

} // namespace copiertest
