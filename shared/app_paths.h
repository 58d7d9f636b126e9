// Where each program keeps its INI file and finds its help text.
//
// INI: "<program>.INI" beside the executable when such a file stands there (portable use),
// otherwise "<config dir>/<program>/<program>.INI" (~/.config on Linux).
// Help: "<program>.TXT" beside the executable, otherwise in the installed data folder.
#pragma once

#include <string>

namespace shared {

// The folder of the running executable, without a trailing separator ("" when unknown).
std::string ExecutableFolder();

// $XDG_CONFIG_HOME, or $HOME/.config, or "" when neither is set.
std::string DefaultConfigFolder();

// The INI path by the rule above. When the config folder is chosen, its program folder is made
// so that the first settings write can create the file.
std::string LocateIniFile(const std::string& program, const std::string& executableFolder,
                          const std::string& configFolder);

// The help text path by the rule above; `dataFolder` is the installed data root
// (for example /usr/local/share), searched as <dataFolder>/<program>/<program>.TXT.
std::string LocateHelpFile(const std::string& program, const std::string& executableFolder,
                           const std::string& dataFolder);

} // namespace shared
