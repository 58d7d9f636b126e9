#include "copier/core/job_lock.h"

#include "shared/resolved_path.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

#include "shared/file_system.h"

namespace copier {

namespace {

struct HeldLock {
    int fd = -1; // -1: nothing could be opened to lock, see the header
    int count = 0;
};

// The locks this process holds, by lock file path. flock belongs to an open file description, so
// a second open of the same lock file in this process would be refused by the first: the one
// description is shared and counted instead.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, HeldLock>& Registry() {
    static std::map<std::string, HeldLock> registry;
    return registry;
}

// Absolute before resolved: a relative name of a file not made yet must give the same lock as
// the file does once it exists.
std::string ResolvedPath(const std::string& path) {
    return shared::ResolvedFilePath(path);
}

// Opens what is to be locked for `target`: its lock file, else the file itself.
int OpenLockFile(const std::string& lockPath, const std::string& target) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == EINTR)
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

} // namespace

std::string LockPathFor(const std::string& path) {
    return ResolvedPath(path) + ".lock";
}

bool JobLocks::Add(const std::string& path) {
    if (path.empty())
        return true; // no file, nothing to share
    const std::string target = ResolvedPath(path);
    const std::string key = target + ".lock";
    std::lock_guard<std::mutex> guard(RegistryMutex());
    auto& registry = Registry();
    auto found = registry.find(key);
    if (found == registry.end()) {
        HeldLock lock;
        lock.fd = OpenLockFile(key, target);
        if (lock.fd >= 0) {
            const shared::fs::LockOutcome outcome = shared::fs::TryLockExclusive(lock.fd);
            if (outcome != shared::fs::LockOutcome::Locked) {
                ::close(lock.fd);
                if (outcome == shared::fs::LockOutcome::Busy)
                    return false;
                lock.fd = -1; // a file system without locks: go on unlocked
            }
        }
        found = registry.emplace(key, lock).first;
    }
    ++found->second.count;
    keys_.push_back(key);
    return true;
}

void JobLocks::Release() {
    std::lock_guard<std::mutex> guard(RegistryMutex());
    auto& registry = Registry();
    for (const std::string& key : keys_) {
        auto found = registry.find(key);
        if (found == registry.end())
            continue;
        if (--found->second.count == 0) {
            if (found->second.fd >= 0)
                ::close(found->second.fd); // closing the only description drops the lock
            registry.erase(found);
        }
    }
    keys_.clear();
}

} // namespace copier
