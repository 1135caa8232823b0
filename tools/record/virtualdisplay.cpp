// Starting Xvfb with -displayfd: the server writes the display number it chose to a pipe when ready.
#include "virtualdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int kStartTimeoutMs = 20000;
}

CVirtualDisplay::~CVirtualDisplay()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

bool CVirtualDisplay::Start(int width, int height, std::string& error)
{
    int ready[2];
    if (pipe(ready) != 0) {
        error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return false;
    }
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    pid = fork();
    if (pid == 0) {
        // Its own process group: a Ctrl-C reaches the recorder alone, which then ends the server.
        // Should the recorder die without that, the kernel ends the server.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ready[0]);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        error = std::string("cannot start Xvfb: ") + std::strerror(errno);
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
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}
