/*
 * Works out where a program's INI and help files lie, looking beside the executable first and in a
 * per-user or installed folder after that. ExecutableFolder and DefaultConfigFolder produce
 * folders in the form the two Locate functions take, where an empty string means unknown and is
 * tested for before the folder is probed.
 */
#include "shared/app_paths.h"

#include "shared/folder_listing.h"
#include "shared/path_text.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace shared {

std::string ExecutableFolder() {
    std::string buffer(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without saying so, so a result that fills all 4096 bytes may be
    // incomplete and counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return WithoutLastComponent(buffer);
}

std::string DefaultConfigFolder() {
    // A relative value is passed over and HOME is tried instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return JoinPath(home, ".config");
    return {};
}

std::string LocateIniFile(const std::string& program, const std::string& executableFolder,
                          const std::string& configFolder) {
    const std::string fileName = program + ".INI";
    if (!executableFolder.empty()) {
        const std::string beside = JoinPath(executableFolder, fileName);
        if (LookUpEntry(beside, FolderListing::FilesOnly))
            return beside;
    }
    if (configFolder.empty())
        return JoinPath(executableFolder, fileName); // no home at all: keep it beside the program
    const std::string folder = JoinPath(configFolder, program);
    // mkdir makes one level at a time, so the parent must come first.
    mkdir(configFolder.c_str(), 0777); // both may exist already; a failure shows later as an
    mkdir(folder.c_str(), 0777);       // INI that cannot be written, which reads as the defaults
    return JoinPath(folder, fileName);
}

std::string LocateHelpFile(const std::string& program, const std::string& executableFolder,
                           const std::string& dataFolder) {
    const std::string fileName = program + ".TXT";
    if (!executableFolder.empty()) {
        const std::string beside = JoinPath(executableFolder, fileName);
        if (PathExists(beside))
            return beside;
    }
    // Returned without a look at the disk, so the caller must cope with a missing file.
    return JoinPath(JoinPath(dataFolder, program), fileName);
}

} // namespace shared
