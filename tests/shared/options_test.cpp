// The option parser both command lines share: the forms it accepts, what it refuses, and the
// options a program adds of its own.
#include "shared/cli/options.h"

#include <gtest/gtest.h>

namespace {

using shared::cli::kExitDone;
using shared::cli::kExitRefused;
using shared::cli::OptionParser;

// "%d" stands for a number, so SearchExtension1 is accepted while SearchExtension01, with its
// leading zero, is not.
const std::vector<std::string> kKeys = {"MaxPixel", "HTMLListName", "SearchExtension%d"};

// Holds copies of what the parser found, since the parser itself ends with Parse. An empty status
// means the program should go on; a set one is the exit status to end with.
struct Parsed {
    std::optional<shared::cli::ExitStatus> status;
    std::string ini;
    std::vector<std::string> operands;
    std::vector<std::string> loads;
    std::optional<std::string> maxPixel;
    std::optional<std::string> search1;
    std::string out;
    std::string err;
};

// Taking args by value gives the strings writable storage that outlives the pointers put into
// argv. The --load handler writes into parsed, which is declared before the parser and so outlives
// it, and it must be added before parsing or --load would be refused as unknown.
Parsed Parse(std::vector<std::string> args) {
    std::vector<char*> argv = {const_cast<char*>("prog")};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    Parsed parsed;
    OptionParser parser("prog", "the help\n", kKeys);
    parser.AddValueOption("--load", [&](const std::string& v) { parsed.loads.push_back(v); });
    // Each capture must be ended by its matching Get call before the next run, because GoogleTest
    // allows one capture per stream at a time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    parsed.status = parser.Parse(static_cast<int>(argv.size()), argv.data());
    parsed.out = testing::internal::GetCapturedStdout();
    parsed.err = testing::internal::GetCapturedStderr();
    parsed.ini = parser.Options().iniFile;
    parsed.operands = parser.Options().operands;
    parsed.maxPixel = parser.Options().overrides.Find("MaxPixel");
    parsed.search1 = parser.Options().overrides.Find("SearchExtension1");
    return parsed;
}

} // namespace

// When an option repeats, the last --ini or --set wins, while --load calls its handler each time
// and keeps the order. A setting splits at its first "=", so "MaxPixel=a=b" gives "a=b", and " 2 "
// is trimmed to "2". After "--" everything is an operand, and "-" alone is one too.
TEST(OptionParser, AcceptsEachFormAlone) {
    struct Case {
        std::vector<std::string> args;
        std::string ini;
        std::vector<std::string> operands;
        // Empty means the key was never set, which differs from "MaxPixel=", where it is set to an
        // empty text.
        std::optional<std::string> maxPixel;
        std::vector<std::string> loads;
    };
    const Case cases[] = {
        {{"--ini", "a.INI", "f"}, "a.INI", {"f"}, {}, {}},
        {{"--ini=a.INI", "f"}, "a.INI", {"f"}, {}, {}},
        {{"f", "--ini", "a.INI", "--ini=b.INI"}, "b.INI", {"f"}, {}, {}},
        {{"--set", "MaxPixel=5", "f"}, "", {"f"}, "5", {}},
        {{"--set=MaxPixel=5", "f"}, "", {"f"}, "5", {}},
        {{"--set", "MaxPixel=1", "--set=MaxPixel= 2 ", "f"}, "", {"f"}, "2", {}},
        {{"--set", "MaxPixel=", "f"}, "", {"f"}, "", {}},
        {{"--set", "MaxPixel=a=b", "f"}, "", {"f"}, "a=b", {}},
        {{"--", "--ini", "-f", "--help"}, "", {"--ini", "-f", "--help"}, {}, {}},
        {{"-", "f"}, "", {"-", "f"}, {}, {}},
        {{"copy", "--load", "a.FLS", "--load=b.FLS", "s", "d"},
         "",
         {"copy", "s", "d"},
         {},
         {"a.FLS", "b.FLS"}},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        const std::string line = testing::PrintToString(c.args);
        EXPECT_EQ(p.status, std::nullopt) << line << p.err;
        EXPECT_EQ(p.ini, c.ini) << line;
        EXPECT_EQ(p.operands, c.operands) << line;
        EXPECT_EQ(p.maxPixel, c.maxPixel) << line;
        EXPECT_EQ(p.loads, c.loads) << line;
        EXPECT_EQ(p.err, "") << line;
    }
    EXPECT_EQ(Parse({"--set", "SearchExtension1=zip"}).search1, "zip");
}

TEST(OptionParser, HelpAndVersionEndTheRunAtOnce) {
    for (const char* help : {"-h", "--help"}) {
        // Parsing stops at the help option, so the unknown --bogus after it is never reached and
        // cannot turn the result into a refusal.
        const Parsed p = Parse({"f", help, "--bogus"});
        EXPECT_EQ(p.status, kExitDone);
        EXPECT_EQ(p.out, "the help\n");
    }
    const Parsed version = Parse({"--version"});
    EXPECT_EQ(version.status, kExitDone);
    EXPECT_EQ(version.out, std::string("prog ") + PROJECT_VERSION_TEXT + "\n");
}

// An empty --ini value is refused like a missing one, "--inifile" is not taken as "--ini" with
// extra letters, and --help accepts no value. Each refusal must name the program and point to its
// help.
TEST(OptionParser, RefusesBadArgumentsAndNamesTheKnownKeys) {
    const std::vector<std::vector<std::string>> bad = {
        {"--ini"},
        {"--ini="},
        {"--ini", ""},
        {"--set"},
        {"--set", "MaxPixel"},
        {"--set=MaxPixel"},
        {"--set", "=5"},
        {"--set", "maxpixel=5"}, // keys are spelt as the table spells them
        {"--set", "RunDir=/x"},
        {"--set", "SearchExtension01=zip"},
        {"--set", "MaxPixel=1\n2"},
        {"--bogus"},
        {"-x"},
        {"--inifile=a"},
        {"--load"},
        {"--help=yes"},
    };
    for (const auto& args : bad) {
        const Parsed p = Parse(args);
        EXPECT_EQ(p.status, kExitRefused) << testing::PrintToString(args);
        EXPECT_NE(p.err.find("prog: "), std::string::npos) << p.err;
        EXPECT_NE(p.err.find("Try 'prog --help'."), std::string::npos) << p.err;
    }
    // The message shows the pattern's "%d" as "N", so the user sees SearchExtensionN and not the
    // format text.
    EXPECT_NE(Parse({"--set", "Nope=1"})
                  .err.find("no such setting: Nope\nKnown settings: MaxPixel, HTMLListName, "
                            "SearchExtensionN\n"),
              std::string::npos);
}
