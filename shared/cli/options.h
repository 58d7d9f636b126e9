// The options both command lines share, parsed in one place so that both accept the same forms:
//
//   --ini FILE, --ini=FILE          the settings file (the last one given counts)
//   --set KEY=VALUE, --set=KEY=VALUE  one setting for this run only, read as the INI line
//                                   KEY=VALUE would be read; repeated, the last one for a key
//                                   counts
//   --                              every later argument is an operand, also one starting with "-"
//   -h, --help                      the program's help text
//   --version                       the program's name and version
//
// A program adds options of its own that take a value (mirvane-cli's --load and --save) in the
// same two forms; everything that is not an option is an operand, in the order given, and a
// program with commands (copy, list) takes its command from the operands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/setting_overrides.h"

namespace shared::cli {

// The exit statuses of both command lines.
enum ExitStatus : int {
    kExitDone = 0,    // the run ended normally, or help or the version was shown
    kExitAborted = 1, // the run was stopped before its end or left work undone
    kExitRefused = 2, // bad arguments, or the job refused to start
};

// What the common options gave.
struct CommonOptions {
    std::string iniFile; // empty: the settings file's usual place
    SettingOverrides overrides;
    std::vector<std::string> operands;
};

class OptionParser {
public:
    // `program` names the program in messages and in --version; `help` is what -h and --help
    // print; `settingKeys` are the keys --set accepts, spelt as the settings table spells them (a
    // list's key as its pattern with "%d").
    OptionParser(std::string program, std::string help, std::vector<std::string> settingKeys);

    // Adds an option of the program's own taking a value, as "NAME VALUE" or "NAME=VALUE";
    // `take` gets each value in the order given.
    void AddValueOption(std::string name, std::function<void(const std::string&)> take);

    // Parses argv[first] to argv[argc - 1]. Gives the status to exit with at once (kExitDone once
    // help or the version is printed, kExitRefused once a bad argument is reported), or nothing
    // when the program should go on with Options().
    std::optional<ExitStatus> Parse(int argc, char** argv, int first = 1);

    const CommonOptions& Options() const { return options_; }

    // Reports a bad argument on standard error, with a pointer to --help, and gives kExitRefused.
    ExitStatus Refuse(const std::string& problem) const;

private:
    struct ValueOption {
        std::string name;
        std::function<void(const std::string&)> take;
    };

    // An option taking a value at argv[i]: its value from "NAME=VALUE" or the next argument.
    // Nothing (with the problem reported) when the value is missing or empty.
    std::optional<std::string> ValueOf(const std::string& name, const std::string& arg, int argc,
                                       char** argv, int& i) const;
    bool AddOverride(const std::string& assignment);
    // "Known settings:" and the keys --set accepts, a list key as "SearchExtensionN".
    std::string KnownKeysText() const;

    std::string program_;
    std::string help_;
    std::vector<std::string> settingKeys_;
    std::vector<ValueOption> valueOptions_;
    CommonOptions options_;
};

} // namespace shared::cli
