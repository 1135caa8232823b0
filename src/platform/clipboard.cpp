// xclip's standard error is left out: once it has read the text its background half keeps every
// descriptor it was given until another program takes the selection, which could be never.
#include "platform/clipboard.h"

#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A pipe whose ends close on exec (spawn's Redirect keeps the one the child is given).
bool MakePipe(int ends[2], std::string& error)
{
    if (pipe2(ends, O_CLOEXEC) == 0)
        return true;
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
}

bool HaveXclip(std::string& error)
{
    if (!FindProgram("xclip").empty())
        return true;
    error = InstallMessage("xclip", "xclip");
    return false;
}

}  // namespace

std::string InstallMessage(const std::string& program, const std::string& package)
{
    return "install " + program + " (Debian package " + package + ")";
}

bool CopyToClipboard(const std::string& text, std::string& error)
{
    if (!HaveXclip(error))
        return false;
    int input[2];
    if (!MakePipe(input, error))
        return false;
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    SpawnOptions options;
    options.stdinFd = input[0];
    options.stdoutFd = nothing;
    options.stderrFd = nothing;
    const pid_t pid = SpawnProgram({"xclip", "-selection", "clipboard", "-i"}, options);
    close(input[0]);
    if (nothing >= 0)
        close(nothing);
    if (pid < 0) {
        close(input[1]);
        error = std::string("cannot run xclip: ") + std::strerror(errno);
        return false;
    }
    // A writer to an xclip that ended early gets EPIPE, not the signal: the program ignores SIGPIPE.
    const bool written = WriteWhole(input[1], text);
    close(input[1]);
    const int status = WaitForProgram(pid);
    if (!written || status != 0) {
        error = "xclip could not take the clipboard (status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

bool ReadClipboard(std::string& text, size_t limit, std::string& error)
{
    if (!HaveXclip(error))
        return false;
    int output[2];
    if (!MakePipe(output, error))
        return false;
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    SpawnOptions options;
    options.stdinFd = nothing;
    options.stdoutFd = output[1];
    options.stderrFd = nothing;
    options.parentDeathSignal = SIGTERM;
    const pid_t pid = SpawnProgram({"xclip", "-o", "-selection", "clipboard"}, options);
    close(output[1]);
    if (nothing >= 0)
        close(nothing);
    if (pid < 0) {
        close(output[0]);
        error = std::string("cannot run xclip: ") + std::strerror(errno);
        return false;
    }
    text.clear();
    bool tooLong = false;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(output[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (text.size() + static_cast<size_t>(n) > limit) {
            tooLong = true;
            kill(pid, SIGTERM);
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(output[0]);
    const int status = WaitForProgram(pid);
    if (tooLong) {
        error = "the clipboard holds more than " + std::to_string(limit / (1024 * 1024)) + " MB";
        return false;
    }
    if (status != 0) {
        error = "the clipboard holds no text";
        return false;
    }
    return true;
}
