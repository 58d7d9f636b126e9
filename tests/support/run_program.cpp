/*
 * Runs programs with fork and execv and collects their output through files in a TempFolder.
 * StartProgram launches the child; RunProgram then blocks in WaitForProgram, while
 * RunProgramWithin polls against a deadline. Both read the files only after the wait and before
 * the folder is removed with its object. RunShell is RunProgram on /bin/sh, and ShellQuoted
 * prepares words for its command line.
 */
#include "tests/support/run_program.h"

#include "tests/support/temp_folder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outPath, const std::string& errPath) {
    // Everything the child needs is prepared before fork(): after it only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 tells a failed redirection from 127, a failed execv; _exit skips the exit handlers
        // and stdio buffers copied from the parent.
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int WaitForProgram(pid_t pid) {
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal handled by the test process can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    TempFolder io;
    ProgramRun run;
    run.status = WaitForProgram(StartProgram(program, args, io / "out", io / "err"));
    run.out = ReadFile(io / "out");
    run.err = ReadFile(io / "err");
    return run;
}

ProgramRun RunProgramWithin(const std::string& program, const std::vector<std::string>& args,
                            int seconds) {
    TempFolder io;
    ProgramRun run;
    const pid_t pid = StartProgram(program, args, io / "out", io / "err");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    while (pid > 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            // Reaps the killed child, so no zombie stays behind; its status is normally 128 + 9 =
            // 137.
            ended = waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // When fork or waitpid failed, status keeps its initial -1.
    if (ended == pid)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(io / "out");
    run.err = ReadFile(io / "err");
    return run;
}

ProgramRun RunShell(const std::string& commandLine) {
    return RunProgram("/bin/sh", {"-c", commandLine});
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the quoting is closed, \' added
    // and the quoting reopened: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace testsupport
