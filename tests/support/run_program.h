// Running a built program from a test: arguments passed as they are (no shell in between unless
// a test asks for one), standard output and standard error captured, the exit status returned.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int status = -1; // the exit status, or 128 + the signal number when a signal ended it
    std::string out;
    std::string err;
    bool timedOut = false; // RunProgramWithin ended it when its time was up
};

// Starts `program` with `args`; its standard output and error go to the two files.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outPath, const std::string& errPath);
// Waits for a started program and returns its status as ProgramRun::status counts it.
int WaitForProgram(pid_t pid);
// Runs the program to its end and returns what it printed.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);
// Runs the program like RunProgram, but ends it (SIGKILL) when it is still running after
// `seconds`, so that a program that never ends fails its test instead of hanging the run.
ProgramRun RunProgramWithin(const std::string& program, const std::vector<std::string>& args,
                            int seconds);
// Runs a command line through /bin/sh (for tests that need redirections or pipes).
ProgramRun RunShell(const std::string& commandLine);

// The text in single quotes for /bin/sh, whatever bytes it holds.
std::string ShellQuoted(const std::string& text);

} // namespace testsupport
