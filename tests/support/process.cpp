/*
 * Runs child programs with standard input from /dev/null and standard output and error sent to
 * files in a temporary folder that each RunningProcess owns, then polls waitpid until the child
 * ends or its time runs out. Wait and the destructor kill and reap any child not yet finished, and
 * the finished flag keeps that to once. The rest are helpers for shell output, temporary folders,
 * whole files and a /proc liveness check.
 */
#include "support/process.h"

#include "platform/spawn.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The descriptors are opened with O_CLOEXEC so no later exec inherits them, and the parent's
// copies are closed whether or not the spawn worked, so a failure throws without leaking them.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& workingDir,
            const std::vector<std::string>& extraEnv, const std::string& outPath, const std::string& errPath)
{
    SpawnOptions options;
    options.workingDir = workingDir;
    options.extraEnv = extraEnv;
    // Its own group, so a kill reaches whatever the child started too.
    options.ownProcessGroup = true;
    options.stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    options.stdoutFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    options.stderrFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = SpawnProgram(argv, options);
    for (const int fd : {options.stdinFd, options.stdoutFd, options.stderrFd})
        if (fd >= 0)
            close(fd);
    if (pid < 0)
        throw std::runtime_error("fork failed");
    return pid;
}

}  // namespace

RunningProcess::RunningProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                               const std::vector<std::string>& extraEnv)
{
    // The folder exists before the child starts; as a member it is destroyed only after the
    // destructor body has killed and reaped the child.
    outputFolder = std::make_unique<ScopedTempDir>("quillmoor-proc");
    outPath = outputFolder->path + "/stdout";
    errPath = outputFolder->path + "/stderr";
    pid = Spawn(argv, workingDir, extraEnv, outPath, errPath);
}

RunningProcess::~RunningProcess()
{
    if (!finished) {
        // A negative pid signals the whole process group the child leads; the second call names
        // the child itself, and waitpid then blocks until it is reaped.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

bool RunningProcess::Running()
{
    if (finished)
        return false;
    // WNOHANG returns 0 while the child still runs; any result other than its pid leaves it
    // counted as running.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
        finished = true;
        return false;
    }
    return true;
}

std::string RunningProcess::OutputSoFar() const
{
    return ReadFile(outPath);
}

ProcessResult RunningProcess::Wait(int timeoutSeconds)
{
    // Polls every 20 ms, so 20 seconds is at most about 1000 checks; a timeout of 0 still calls
    // Running once, reaping a child that already ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!finished) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        finished = true;
    }
    ProcessResult result;
    result.exitStatus = DecodeWaitStatus(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// Wait leaves finished set, so the destructor of child does nothing more.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                         const std::vector<std::string>& extraEnv, int timeoutSeconds)
{
    RunningProcess child(argv, workingDir, extraEnv);
    return child.Wait(timeoutSeconds);
}

std::vector<std::string> WithCrashTrace(std::vector<std::string> extraEnv)
{
#ifdef QUILLMOOR_CRASHTRACE
    extraEnv.push_back("LD_PRELOAD=" QUILLMOOR_CRASHTRACE);
#endif
    return extraEnv;
}

std::string Shell(const std::string& command)
{
    std::string output;
    // A failed popen gives an empty string; the command's exit status is dropped either way.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    pclose(pipe);
    // Trims spaces, tabs, CR and LF at both ends, so a trailing newline goes and output of only
    // whitespace becomes empty.
    const auto first = output.find_first_not_of(" \t\r\n");
    const auto last = output.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : output.substr(first, last - first + 1);
}

std::string MakeTempDir(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ProcessAlive(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    // The state letter follows the last ')' and a space, searched from the end since the name in
    // parentheses may itself hold ')': "1234 (quillmoor) S ..." gives 'S', alive, while 'Z' or no
    // stat file gives false.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}
