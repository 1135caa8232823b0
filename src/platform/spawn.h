// Starting other programs: fork and exec with an argument vector, never through a shell, and finding a
// program on PATH. Owns no child: the caller keeps the pid and waits for it (or lets RunProgram do both).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct SpawnOptions {
    // The child's standard input, output and error: a descriptor of the caller's, or -1 to share the
    // caller's own. The caller's descriptors stay open in the caller; it closes them when it wishes.
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    std::string workingDir;             // "" keeps the caller's
    std::vector<std::string> extraEnv;  // "NAME=value" entries added to the caller's environment
    // A process group of its own, so a Ctrl-C at the terminal reaches the caller alone.
    bool ownProcessGroup = false;
    // Linux: the signal the child receives should the caller die first (0: none), whatever ends the
    // caller; a caller already gone when the child starts ends it at once.
    int parentDeathSignal = 0;
};

// Starts argv[0] (looked up on PATH when it holds no slash) with argv. Returns the child's pid, or -1
// with errno set when no process could be made. A program that cannot be run ends the child with 127,
// a working folder that cannot be entered with 126. Descriptors opened close-on-exec stay out of the child.
pid_t SpawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options = {});
// Waits for the child, through interrupted waits. Its exit status, 128 + the signal that killed it, or -1.
int WaitForProgram(pid_t pid);
// A status from waitpid in the same terms: the exit status, 128 + the signal, or -1.
int DecodeWaitStatus(int status);
// SpawnProgram and WaitForProgram: the child's status as WaitForProgram gives it, -1 when it could not start.
int RunProgram(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The ends of a piped child's standard input and output that the caller keeps (close-on-exec), -1 for
// a stream not piped. The caller closes them.
struct ChildPipes {
    int toChild = -1;
    int fromChild = -1;
};
// SpawnProgram with the child's standard input and/or output piped to the caller; a standard stream
// neither piped nor given in `options` reads or writes /dev/null. Returns the pid, or -1 with errno set
// and no pipe left open.
pid_t SpawnPiped(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, SpawnOptions options,
                 ChildPipes& pipes);

// Raises the nice value of every thread of a running child by `niceness` (at most to 19): a child that
// started at the caller's priority and yields it from now on. Threads it makes later inherit the value.
void LowerPriority(pid_t pid, int niceness);

// Writes the whole text to the descriptor (a child's pipe, a file), through interrupted writes. False when
// a write fails, errno set.
bool WriteWhole(int fd, const char* data, size_t size);
bool WriteWhole(int fd, const std::string& text);

// The full path of an executable regular file called `name` in a folder of PATH (an empty entry is the
// working folder), or "" when there is none.
std::string FindProgram(const std::string& name);
