// Temporary-then-rename writing with mkstemps: the temporary is private until it gets the final mode.
#include "platform/atomicfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool Failed(const std::string& path, int cause, std::string& error)
{
    error = "cannot write " + path + ": " + std::strerror(cause);
    return false;
}

// An existing file's permission bits, or what a new file gets under the current umask.
mode_t FinalMode(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Creates the temporary and returns its open descriptor, or -1.
int OpenTemporary(const std::string& path, const std::string& suffix, std::string& temporary, std::string& error)
{
    std::string name = path + ".tmp-XXXXXX" + suffix;
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        Failed(path, errno, error);
        return -1;
    }
    if (fchmod(fd, FinalMode(path)) != 0) {
        const int cause = errno;
        close(fd);
        unlink(name.c_str());
        Failed(path, cause, error);
        return -1;
    }
    temporary = name;
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool CreateTemporaryBeside(const std::string& path, const std::string& suffix, std::string& temporary,
                           std::string& error)
{
    const int fd = OpenTemporary(path, suffix, temporary, error);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool ReplaceWithTemporary(const std::string& temporary, const std::string& path, std::string& error)
{
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int cause = errno;
        unlink(temporary.c_str());
        return Failed(path, cause, error);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error)
{
    std::string temporary;
    const int fd = OpenTemporary(path, "", temporary, error);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, contents.data(), contents.size());
    int cause = errno;
    if (close(fd) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return Failed(path, cause, error);
    }
    return ReplaceWithTemporary(temporary, path, error);
}
