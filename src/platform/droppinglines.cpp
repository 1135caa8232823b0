// poll with no wait before each write: a pipe with room for one more page takes a line of less than a
// page without blocking, and a pipe that is full is left alone. The descriptor itself stays blocking, as
// it is shared with other processes (a terminal with the shell).
#include "platform/droppinglines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

const char* countingProgram = nullptr;
long droppedLines = 0;

void SayDroppedLines()
{
    if (droppedLines > 0)
        std::fprintf(stderr, "%s: %ld %s of standard output dropped: nothing read %s in time\n", countingProgram,
                     droppedLines, droppedLines == 1 ? "line" : "lines", droppedLines == 1 ? "it" : "them");
}

bool WriteNow(const std::string& line)
{
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0)
        return false;
    ssize_t written = 0;
    do {
        written = write(STDOUT_FILENO, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(line.size());
}

}  // namespace

bool WriteLineOrDrop(const char* program, const std::string& text)
{
    if (WriteNow(text + "\n"))
        return true;
    if (!countingProgram) {
        countingProgram = program;
        std::atexit(SayDroppedLines);
    }
    ++droppedLines;
    return false;
}
