/*
 * Fills an INI file with starting entries while keeping what is already there: a path with nothing
 * at it gets a complete new file, an existing file gets just the keys it lacks. The same entries
 * can also be merged beneath a set of overrides in memory, where the overrides win.
 */
#include "shared/new_setup.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>

#include "shared/atomic_file.h"

namespace shared {

bool NoIniAt(const std::string& iniPath) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as present. An error other
    // than ENOENT, such as EACCES, also gives false.
    return !iniPath.empty() && ::lstat(iniPath.c_str(), &st) != 0 && errno == ENOENT;
}

NewSetupOutcome WriteNewSetupIni(const std::string& iniPath, const std::string& section,
                                 const std::vector<ProfileEntry>& entries) {
    if (!NoIniAt(iniPath))
        return NewSetupOutcome::IniExists;
    // Entries that cannot be stored are skipped here without a failure; an unusable section name
    // gives Failed.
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
    // A refusal means something took the name after the first check; without one, the commit
    // itself failed.
    return writer.Refusal() == TargetRefusal::None ? NewSetupOutcome::Failed
                                                   : NewSetupOutcome::IniExists;
}

SettingOverrides WithNewSetup(const SettingOverrides& overrides,
                              const std::vector<ProfileEntry>& entries) {
    SettingOverrides merged = overrides;
    // The lookup is in `overrides`, not `merged`, so a key repeated in `entries` is added each
    // time.
    for (const ProfileEntry& entry : entries)
        if (!overrides.Find(entry.key))
            merged.Add(entry.key, entry.value);
    return merged;
}

NewSetupOutcome CompleteNewSetup(const std::string& iniPath, const std::string& section,
                                 const std::vector<ProfileEntry>& entries) {
    if (NoIniAt(iniPath))
        return WriteNewSetupIni(iniPath, section, entries);
    // A key is missing when its default comes back: no INI value can hold a line break.
    static const std::string kMissing = "\n";
    std::vector<ProfileEntry> missing;
    // A key present with an empty value reads as "", not "\n", and so is kept.
    for (const ProfileEntry& entry : entries)
        if (ReadProfileString(iniPath, section, entry.key, kMissing) == kMissing)
            missing.push_back(entry);
    if (missing.empty())
        return NewSetupOutcome::IniExists;
    return WriteProfileStrings(iniPath, section, missing) ? NewSetupOutcome::Written
                                                          : NewSetupOutcome::Failed;
}

} // namespace shared
