// xclip's standard error is left out: once it has read the text its background half keeps every
// descriptor it was given until another program takes the selection, which could be never.
#include "platform/clipboard.h"

#include "platform/spawn.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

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
    ChildPipes pipes;
    const pid_t pid = SpawnPiped({"xclip", "-selection", "clipboard", "-i"}, true, false, {}, pipes);
    if (pid < 0) {
        error = std::string("cannot run xclip: ") + std::strerror(errno);
        return false;
    }
    // A writer to an xclip that ended early gets EPIPE, not the signal: the program ignores SIGPIPE.
    const bool written = WriteWhole(pipes.toChild, text);
    close(pipes.toChild);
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
    SpawnOptions options;
    options.parentDeathSignal = SIGTERM;
    ChildPipes pipes;
    const pid_t pid = SpawnPiped({"xclip", "-o", "-selection", "clipboard"}, false, true, options, pipes);
    if (pid < 0) {
        error = std::string("cannot run xclip: ") + std::strerror(errno);
        return false;
    }
    text.clear();
    bool tooLong = false;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(pipes.fromChild, buffer, sizeof buffer)) != 0) {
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
    close(pipes.fromChild);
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
