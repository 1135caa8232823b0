// Input files opened only when they are regular files within a size limit: checked by stat before the
// open and by fstat of what was opened, so a file swapped in between is still caught.
#include "platform/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char* FileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

namespace {

std::string LimitText(std::size_t limit)
{
    if (limit >= (std::size_t(1) << 20) && limit % (std::size_t(1) << 20) == 0)
        return std::to_string(limit >> 20) + " MB";
    return std::to_string(limit) + " bytes";
}

// The refusal for what stat or fstat found; empty when it may be read.
std::string Unfit(const char* path, const struct stat& info, std::size_t limit)
{
    if (!S_ISREG(info.st_mode))
        return std::string(path) + " is " + FileKind(info.st_mode) + ", not a regular file";
    if (static_cast<unsigned long long>(info.st_size) > limit)
        return std::string(path) + " is larger than " + LimitText(limit);
    return "";
}

// Reads fd to its end, stopping one byte past the limit; `instead` says why when it fails.
bool ReadToEnd(int fd, const char* path, std::size_t limit, std::string& contents, std::string& instead)
{
    char chunk[65536];
    while (true) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            instead = std::string(path) + " cannot be read: " + std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        if (contents.size() + static_cast<std::size_t>(n) > limit) {
            instead = std::string(path) + " is larger than " + LimitText(limit);
            break;
        }
        contents.append(chunk, static_cast<std::size_t>(n));
    }
    if (!instead.empty())
        contents.clear();
    return instead.empty();
}

bool Streams(mode_t mode)
{
    return S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode);
}

}  // namespace

std::string DescribeUnfitInput(const char* path, std::size_t limit)
{
    struct stat info {};
    if (stat(path, &info) != 0)
        return "";
    return Unfit(path, info, limit);
}

bool IsRegularFile(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

int OpenInputFile(const char* path, std::size_t limit, std::string& instead)
{
    instead.clear();
    struct stat info {};
    if (stat(path, &info) != 0)
        return -1;
    instead = Unfit(path, info, limit);
    if (!instead.empty())
        return -1;
    // Non-blocking, so that a FIFO swapped in after the stat cannot hold the open; fstat then tells.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (fstat(fd, &info) != 0) {
        instead = std::string(path) + " cannot be examined: " + std::strerror(errno);
        close(fd);
        return -1;
    }
    instead = Unfit(path, info, limit);
    const int flags = fcntl(fd, F_GETFL);
    if (instead.empty() && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        instead = std::string(path) + " cannot be read: " + std::strerror(errno);
    if (!instead.empty()) {
        close(fd);
        return -1;
    }
    return fd;
}

std::FILE* OpenInputStream(const char* path, std::size_t limit, std::string& instead)
{
    const int fd = OpenInputFile(path, limit, instead);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = fdopen(fd, "r");
    if (stream == nullptr) {
        instead = std::string(path) + " cannot be read: " + std::strerror(errno);
        close(fd);
    }
    return stream;
}

bool ReadInputFile(const char* path, std::size_t limit, std::string& contents, std::string& instead)
{
    contents.clear();
    const int fd = OpenInputFile(path, limit, instead);
    if (fd < 0)
        return false;
    // The file may grow after the fstat: reading stops one byte past the limit, which refuses it.
    const bool read = ReadToEnd(fd, path, limit, contents, instead);
    close(fd);
    return read;
}

bool ReadInputOnce(const char* path, std::size_t limit, std::string& contents, std::string& instead)
{
    contents.clear();
    instead.clear();
    if (std::strcmp(path, "-") == 0)
        return ReadToEnd(0, "standard input", limit, contents, instead);
    struct stat info {};
    if (stat(path, &info) != 0)
        return false;
    if (!Streams(info.st_mode)) {
        instead = std::string(path) + " is " + FileKind(info.st_mode) + ", not a file or a pipe";
        return false;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    if (fstat(fd, &info) != 0 || !Streams(info.st_mode)) {
        instead = std::string(path) + " is " + FileKind(info.st_mode) + ", not a file or a pipe";
        close(fd);
        return false;
    }
    const bool read = ReadToEnd(fd, path, limit, contents, instead);
    close(fd);
    return read;
}
