// Keeps two Mirvane jobs (two windows, a window and a command line, two command lines) off the
// same settings file or copy list at once: each would otherwise write back its own view at the
// end and undo the other's. A job locks every such file it works on for as long as it runs; a
// second job that finds one locked is refused instead of running blind.
//
// The lock is an advisory flock on "<file>.lock" beside the file, which the kernel drops when
// the holder dies, so a killed job never leaves a file locked. The lock file itself is never
// replaced or removed: the settings file and the copy lists are replaced by rename when written,
// which would leave a lock on the file itself behind on the old copy. A file's links are
// followed first, so two paths to one file meet at one lock. Where no lock file can be made
// (a folder the user cannot write to), the file itself is locked; where not even that can be
// opened, nobody can write there and the job goes on unlocked.
//
// Locks are counted per process: a process that already holds a file's lock may take it again
// (the command line locks its files before it loads the lists, the job locks them again).
#pragma once

#include <string>
#include <vector>

namespace copier {

class JobLocks {
public:
    JobLocks() = default;
    ~JobLocks() { Release(); }
    JobLocks(const JobLocks&) = delete;
    JobLocks& operator=(const JobLocks&) = delete;

    // Locks `path` for this set. False, with nothing taken, when another process holds it.
    bool Add(const std::string& path);
    // Gives back every lock of this set (the process keeps those it holds through other sets).
    void Release();

private:
    std::vector<std::string> keys_;
};

// The lock file that guards `path`.
std::string LockPathFor(const std::string& path);

} // namespace copier
