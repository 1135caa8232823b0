// Runs the real program (or any command) as a child process and collects what it printed.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ScopedTempDir;

struct ProcessResult {
    int exitStatus = -1;  // exit status, or 128 + signal number when killed by a signal
    std::string out;      // everything written to standard output
    std::string err;      // everything written to standard error
};

// Runs argv in workingDir with extra "NAME=value" environment entries, standard input from /dev/null,
// and waits for it. A timeout in seconds kills the child with SIGKILL.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                         const std::vector<std::string>& extraEnv = {}, int timeoutSeconds = 60);

// A child left running while the test drives it (window tests with xdotool).
class RunningProcess {
public:
    RunningProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                   const std::vector<std::string>& extraEnv = {});
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    int Pid() const { return pid; }
    bool Running();
    // What the child has written to its standard output so far.
    std::string OutputSoFar() const;
    // Waits up to timeoutSeconds for the child to end; kills it after that. Returns the finished result.
    ProcessResult Wait(int timeoutSeconds = 20);

private:
    int pid = -1;
    std::unique_ptr<ScopedTempDir> outputFolder;  // the child's stdout and stderr files, removed with it
    std::string outPath;
    std::string errPath;
    bool finished = false;
    int status = -1;
};

// extraEnv and, where the tests were built with it, the preload that prints the child's backtrace to its
// standard error should it die of a fault (for the program in the window tests).
std::vector<std::string> WithCrashTrace(std::vector<std::string> extraEnv);

// Running, not a zombie waiting for a parent's wait.
bool ProcessAlive(int pid);

// Output of a shell command (for xdotool and xwininfo), with surrounding whitespace trimmed.
std::string Shell(const std::string& command);

// A fresh temporary folder; removed by the caller if it wishes.
std::string MakeTempDir(const std::string& prefix);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
