/*
 * Turns a command line into options_ in one pass from left to right. Parse sorts each argument
 * into an operand, a built-in option or one registered through AddValueOption, which must
 * therefore be called before it. ValueOf fetches an option's value and AddOverride checks a
 * setting against the known keys. Both print their own refusal, so Parse then only returns the
 * status. No status at all means the program should go on.
 */
#include "shared/cli/options.h"

#include <cstdio>

#include "shared/settings_table.h"

#ifndef PROJECT_VERSION_TEXT
#error "PROJECT_VERSION_TEXT must name the project's version"
#endif

namespace shared::cli {

namespace {

// A list key as users read it: "SearchExtension%d" as "SearchExtensionN".
std::string KeyForUsers(const std::string& pattern) {
    std::string key = pattern;
    const std::size_t place = key.find("%d");
    if (place != std::string::npos)
        key.replace(place, 2, "N");
    return key;
}

} // namespace

std::string OptionParser::KnownKeysText() const {
    // Wrapped to stay within 80 columns, each line after the first indented under the first key.
    constexpr std::size_t kWidth = 80;
    constexpr std::string_view kIndent = "  ";
    std::string text = "Known settings:";
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < settingKeys_.size(); ++i) {
        const std::string key =
            KeyForUsers(settingKeys_[i]) + (i + 1 < settingKeys_.size() ? "," : "");
        // The 1 is the space before the key. After "Known settings:", 15 characters, a key of 64
        // with its comma still fits (15 + 1 + 64 = 80), while one of 65 starts a new line. The
        // indent is added after lineStart is set, so it counts towards the width.
        if (text.size() - lineStart + 1 + key.size() > kWidth) {
            text += "\n";
            lineStart = text.size();
            text += kIndent;
        } else {
            text += " ";
        }
        text += key;
    }
    return text;
}

OptionParser::OptionParser(std::string program, std::string help,
                           std::vector<std::string> settingKeys)
    : program_(std::move(program)), help_(std::move(help)), settingKeys_(std::move(settingKeys)) {}

void OptionParser::AddValueOption(std::string name, std::function<void(const std::string&)> take) {
    valueOptions_.push_back({std::move(name), std::move(take)});
}

// Returns the status so that a caller can print and leave in one statement.
ExitStatus OptionParser::Refuse(const std::string& problem) const {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program_.c_str(), problem.c_str(),
                 program_.c_str());
    return kExitRefused;
}

// The argument must already have matched the name, alone or followed by "=". When the value is the
// next argument, i is moved onto it so that the loop in Parse does not read it again.
std::optional<std::string> OptionParser::ValueOf(const std::string& name, const std::string& arg,
                                                 int argc, char** argv, int& i) const {
    std::string value;
    if (arg.size() > name.size()) {
        // The 1 skips the "=": "--ini=a.ini" gives "a.ini", and "--ini=" gives an empty value,
        // refused below.
        value = arg.substr(name.size() + 1);
    } else {
        if (i + 1 >= argc) {
            Refuse(name + " needs a value");
            return std::nullopt;
        }
        // Taken whatever it looks like, even with a leading dash.
        value = argv[++i];
    }
    if (value.empty()) {
        Refuse(name + " needs a value that is not empty");
        return std::nullopt;
    }
    return value;
}

bool OptionParser::AddOverride(const std::string& assignment) {
    // Only the first "=" divides, so "A=B=C" sets A to "B=C".
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        Refuse("--set needs KEY=VALUE, got: " + assignment);
        return false;
    }
    const std::string key = assignment.substr(0, equals);
    bool known = false;
    for (const std::string& pattern : settingKeys_)
        known = known || KeyMatchesPattern(pattern, key);
    if (!known) {
        Refuse("no such setting: " + key + "\n" + KnownKeysText());
        return false;
    }
    if (!options_.overrides.Add(key, assignment.substr(equals + 1))) {
        Refuse("the value of " + key + " cannot stand on one line of the settings file");
        return false;
    }
    return true;
}

std::optional<ExitStatus> OptionParser::Parse(int argc, char** argv, int first) {
    // "NAME" alone or "NAME=..." names the option NAME.
    const auto names = [](const std::string& arg, const std::string& name) {
        return arg == name || arg.starts_with(name + "=");
    };
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument and a lone "-" are operands too, as is everything after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options_.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            // Ends the parse here: later arguments are never looked at, but the take functions of
            // earlier options have already run.
            std::fputs(help_.c_str(), stdout);
            return kExitDone;
        } else if (arg == "--version") {
            std::printf("%s %s\n", program_.c_str(), PROJECT_VERSION_TEXT);
            return kExitDone;
        } else if (names(arg, "--ini")) {
            const std::optional<std::string> file = ValueOf("--ini", arg, argc, argv, i);
            if (!file)
                return kExitRefused;
            options_.iniFile = *file;
        } else if (names(arg, "--set")) {
            const std::optional<std::string> assignment = ValueOf("--set", arg, argc, argv, i);
            if (!assignment || !AddOverride(*assignment))
                return kExitRefused;
        } else {
            const ValueOption* option = nullptr;
            // If a name was registered twice, the later registration wins. The built-in names were
            // tested above, so they cannot be replaced this way.
            for (const ValueOption& candidate : valueOptions_)
                if (names(arg, candidate.name))
                    option = &candidate;
            if (option == nullptr)
                return Refuse("unknown option: " + arg);
            const std::optional<std::string> value = ValueOf(option->name, arg, argc, argv, i);
            if (!value)
                return kExitRefused;
            // Called during the parse, in command-line order and once per occurrence, so a later
            // refusal does not undo it.
            option->take(*value);
        }
    }
    return std::nullopt;
}

} // namespace shared::cli
