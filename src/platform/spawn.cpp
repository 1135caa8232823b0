// Spawning with fork/exec: everything the child needs (arguments, environment) is built before the fork,
// so the child only calls what is safe between fork and exec.
#include "platform/spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

// The caller's environment; ChildEnvironment copies each entry of it before the fork.
extern char** environ;

namespace {

// The pointers point into `strings`, which must outlive them and must not be resized; the null at
// the end is what execvpe needs to find the list's end.
std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The caller's environment with the extra entries; an extra entry replaces a variable of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The name keeps its '=' so that "PATH=" cannot match "PATHEXT=..."; an entry without '='
        // gives npos + 1 = 0, an empty name that every extra entry matches, so such an entry is
        // dropped whenever `extra` is not empty.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& e : extra)
            replaced = replaced || e.compare(0, name.size(), name) == 0;
        if (!replaced)
            entries.push_back(text);
    }
    // Extras follow the kept entries in their given order; two extras with the same name are both
    // kept.
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// In the child: makes `fd` the descriptor `target`, kept across exec.
void Redirect(int fd, int target)
{
    if (fd < 0)
        return;
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

}  // namespace

pid_t SpawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Arguments and environment are copied and turned into pointers before the fork, so the child
    // allocates nothing.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = ChildEnvironment(options.extraEnv);
    const std::vector<char*> argPointers = PointersTo(args);
    const std::vector<char*> envPointers = PointersTo(environment);

    // Read before the fork so that the child can tell later whether its parent has changed.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // In the parent this is the child's pid, or -1 with errno set by fork.
    if (pid != 0)
        return pid;
    if (options.ownProcessGroup)
        setpgid(0, 0);
    if (options.parentDeathSignal != 0) {
        prctl(PR_SET_PDEATHSIG, options.parentDeathSignal);
        // A caller that died before the request was made sends nothing: the child is someone else's by now.
        if (getppid() != parent)
            _exit(128 + options.parentDeathSignal);
    }
    if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0)
        _exit(126);
    // A -1 skips the stream and leaves the inherited descriptor; a descriptor already at its
    // target has close-on-exec cleared instead of being duplicated onto itself.
    Redirect(options.stdinFd, 0);
    Redirect(options.stdoutFd, 1);
    Redirect(options.stderrFd, 2);
    // Returns only on failure; _exit rather than exit, so the parent's atexit handlers and stdio
    // buffers do not run in the child.
    execvpe(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
}

int WaitForProgram(pid_t pid)
{
    int status = 0;
    pid_t ended = 0;
    // Retries only after a signal interrupted the wait; any other error ends the loop with ended =
    // -1.
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return ended == pid ? DecodeWaitStatus(status) : -1;
}

int DecodeWaitStatus(int status)
{
    // Example: exit(3) gives 3; a kill by SIGKILL (9) gives 137; a status that is neither gives
    // -1.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int RunProgram(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    const pid_t pid = SpawnProgram(argv, options);
    return pid < 0 ? -1 : WaitForProgram(pid);
}

pid_t SpawnPiped(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, SpawnOptions options,
                 ChildPipes& pipes)
{
    pipes = {};
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    const auto closeAll = [&]() {
        const int saved = errno;
        for (int fd : {input[0], input[1], output[0], output[1]})
            if (fd >= 0)
                close(fd);
        errno = saved;
    };
    // Both pipes are close-on-exec; the dup2 in Redirect gives the child copies at 0 and 1 without
    // that flag, so only those copies survive the exec.
    if ((pipeInput && pipe2(input, O_CLOEXEC) != 0) || (pipeOutput && pipe2(output, O_CLOEXEC) != 0)) {
        closeAll();
        return -1;
    }
    // Fills only streams neither piped nor given; when it cannot be opened, `nothing` is -1 and
    // the stream is shared with the caller.
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    const auto choose = [nothing](int piped, int given) {
        return piped >= 0 ? piped : given >= 0 ? given : nothing;
    };
    options.stdinFd = choose(input[0], options.stdinFd);
    options.stdoutFd = choose(output[1], options.stdoutFd);
    // Standard error is never piped.
    options.stderrFd = choose(-1, options.stderrFd);
    const pid_t pid = SpawnProgram(argv, options);
    // Saved because the closes below may change errno.
    const int spawnError = errno;
    if (nothing >= 0)
        close(nothing);
    // The child's ends are the child's now.
    for (int* childEnd : {&input[0], &output[1]})
        if (*childEnd >= 0) {
            close(*childEnd);
            *childEnd = -1;
        }
    // The child's ends are already -1 here, so closeAll closes only the caller's ends.
    if (pid < 0) {
        closeAll();
        errno = spawnError;
        return -1;
    }
    pipes.toChild = input[1];
    pipes.fromChild = output[0];
    return pid;
}

void LowerPriority(pid_t pid, int niceness)
{
    // Linux keeps a nice value per thread; /proc lists the child's threads.
    DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!tasks)
        return;
    while (const dirent* entry = readdir(tasks)) {
        // atoi gives 0 for "." and "..", which are skipped.
        const int thread = std::atoi(entry->d_name);
        if (thread <= 0)
            continue;
        // getpriority may return -1 as a valid nice value, so errno, cleared first, is what tells
        // a failure.
        errno = 0;
        const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
        if (errno == 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(thread), std::min(19, now + niceness));
    }
    closedir(tasks);
}

bool WriteWhole(int fd, const char* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin; errno may then be
        // unchanged.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteWhole(int fd, const std::string& text)
{
    return WriteWhole(fd, text.data(), text.size());
}

std::string FindProgram(const std::string& name)
{
    // A name holding a slash is not searched for.
    if (name.empty() || name.find('/') != std::string::npos)
        return "";
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Example: PATH "/usr/bin::/bin" tries "/usr/bin/name", "./name", then "/bin/name"; an
        // unset or empty PATH tries nothing.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}
