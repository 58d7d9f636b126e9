// A program that starts with no settings file at all writes one first, holding the values that
// suit a new user's collections. The keys a new setup does not name, every key of an existing
// file and every key an existing file lacks keep their usual defaults, so a file written by any
// earlier version reads as it always has.
#pragma once

#include <string>
#include <vector>

#include "shared/ini_file.h"
#include "shared/setting_overrides.h"

namespace shared {

enum class NewSetupOutcome {
    Written,   // there was no settings file: one was made with the entries
    IniExists, // something stands at the name (a file, a link, even a dangling one): left alone
    Failed,    // none could be made (no such folder, no permission): the program goes on as before
};

// True when nothing at all stands at `iniPath` (not even a dangling link): a program starting
// there writes a new setup.
bool NoIniAt(const std::string& iniPath);

// Makes the settings file `iniPath` holding `entries` in `section`, only when nothing stands at
// that name. The file is written complete beside its name and given the name only if it is still
// free, so a file another program made meanwhile is never replaced.
NewSetupOutcome WriteNewSetupIni(const std::string& iniPath, const std::string& section,
                                 const std::vector<ProfileEntry>& entries);

// For a command line, whose refused runs write nothing: a first start runs with the new setup's
// values read as overrides (those `overrides` already names stay as given, for this run only),
// and CompleteNewSetup writes them once the run has done its work.
SettingOverrides WithNewSetup(const SettingOverrides& overrides,
                              const std::vector<ProfileEntry>& entries);
// Makes the settings file with `entries` where there is none, or adds those of `entries` it lacks
// to one the run has made meanwhile (its own keys, written at the end of a job).
NewSetupOutcome CompleteNewSetup(const std::string& iniPath, const std::string& section,
                                 const std::vector<ProfileEntry>& entries);

} // namespace shared
