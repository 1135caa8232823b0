// Starting Xvfb with -displayfd: the server writes the display number it chose to a pipe when ready.
#include "platform/virtualdisplay.h"

#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
constexpr int kStartTimeoutMs = 20000;
}

CVirtualDisplay::~CVirtualDisplay()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        WaitForProgram(pid);
    }
}

bool CVirtualDisplay::Start(int width, int height, std::string& error)
{
    // The read end stays out of the server; the write end is the one descriptor it inherits on purpose.
    int ready[2];
    if (pipe(ready) != 0 || fcntl(ready[0], F_SETFD, FD_CLOEXEC) != 0) {
        error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return false;
    }
    const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    SpawnOptions options;
    options.stdinFd = options.stdoutFd = options.stderrFd = quiet;
    // Its own process group: a Ctrl-C reaches the caller alone, which then ends the server. Should the
    // caller die without that, the kernel ends the server.
    options.ownProcessGroup = true;
    options.parentDeathSignal = SIGTERM;
    // -noreset: a reset when the last client leaves would refuse a client connecting at that moment.
    pid = SpawnProgram(
        {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        options);
    const int spawnError = errno;
    close(ready[1]);
    if (quiet >= 0)
        close(quiet);
    if (pid < 0) {
        close(ready[0]);
        error = std::string("cannot start Xvfb: ") + std::strerror(spawnError);
        return false;
    }

    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (poll(&wait, 1, kStartTimeoutMs) > 0) {
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        error = "there is no display and Xvfb did not start (Debian package xvfb)";
        return false;
    }
    display = ":" + number;
    return true;
}
