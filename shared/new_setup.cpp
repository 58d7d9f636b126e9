#include "shared/new_setup.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>

#include "shared/atomic_file.h"

namespace shared {

bool NoIniAt(const std::string& iniPath) {
    struct stat st {};
    return !iniPath.empty() && ::lstat(iniPath.c_str(), &st) != 0 && errno == ENOENT;
}

NewSetupOutcome WriteNewSetupIni(const std::string& iniPath, const std::string& section,
                                 const std::vector<ProfileEntry>& entries) {
    if (!NoIniAt(iniPath))
        return NewSetupOutcome::IniExists;
    const std::optional<std::string> contents = ProfileContentsWithEntries("", section, entries);
    if (!contents)
        return NewSetupOutcome::Failed;
    AtomicFileWriter writer;
    // Whatever stands at the name by the time the file is complete stays: it is someone's INI.
    TargetRule rule;
    rule.followLinks = false;
    rule.mayReplace = [](int) { return false; };
    if (!writer.Open(iniPath, rule) || !writer.Write(*contents))
        return NewSetupOutcome::Failed;
    if (writer.Commit(Durability::Sync))
        return NewSetupOutcome::Written;
    return writer.Refusal() == TargetRefusal::None ? NewSetupOutcome::Failed
                                                   : NewSetupOutcome::IniExists;
}

} // namespace shared
