#include "copier/core/destination_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace copier {

void SyncDestinations(const std::set<std::string>& roots) {
    for (const std::string& root : roots) {
        const int fd =
            ::open(root.empty() ? "/" : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
}

} // namespace copier
