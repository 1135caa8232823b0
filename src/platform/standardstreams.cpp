// fcntl tells a closed descriptor; the close of standard output is checked on a duplicate, which reports
// what closing the last descriptor would (a file system that writes back on close) without closing it.
#include "platform/standardstreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void OpenClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the one that is closed: the lower ones are open by now.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            _exit(1);  // nothing can stand in for it, and nothing could say so
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

int FinishStandardOutput(const char* program, int status)
{
    errno = 0;
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int cause = errno;
    if (written) {
        const int copy = dup(STDOUT_FILENO);
        if (copy >= 0 && close(copy) != 0) {
            written = false;
            cause = errno;
        }
    }
    if (written || status != 0)
        return status;
    if (cause == 0)
        std::fprintf(stderr, "%s: cannot write standard output\n", program);
    else
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(cause));
    return 1;
}
