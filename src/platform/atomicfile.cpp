// Temporary-then-rename writing with mkstemps: the temporary is private until it gets the final mode.
#include "platform/atomicfile.h"

#include "platform/inputfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Always returns false, so a caller can `return Failed(...)` directly; the message is built from
// the errno value handed in, giving e.g. "cannot write out.pgn: Permission denied".
bool Failed(const std::string& path, int cause, std::string& error)
{
    error = "cannot write " + path + ": " + std::strerror(cause);
    return false;
}

// An existing file's permission bits, or what a new file gets under the current umask.
mode_t FinalMode(const std::string& path)
{
    struct stat info {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, which fchmod does not take.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    // umask can only be read by setting it, so it is set to 0 and the old mask put back at once; a
    // mask of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Creates the temporary and returns its open descriptor, or -1.
int OpenTemporary(const std::string& path, const std::string& suffix, std::string& temporary, std::string& error)
{
    // mkstemps fills the six X's and leaves the last suffix.size() characters as they are:
    // "out.tmp-XXXXXX.mp4" keeps ".mp4" at its end.
    std::string name = path + ".tmp-XXXXXX" + suffix;
    // mkstemps creates the file exclusively with mode 0600, so nobody else can open it before
    // fchmod gives it the final mode.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        Failed(path, errno, error);
        return -1;
    }
    if (fchmod(fd, FinalMode(path)) != 0) {
        // errno is saved first because close and unlink may overwrite it before the message is
        // built.
        const int cause = errno;
        close(fd);
        unlink(name.c_str());
        Failed(path, cause, error);
        return -1;
    }
    temporary = name;
    return fd;
}

// The file that writing `path` replaces: `path` itself when it is a regular file or missing, or the
// file its symbolic links finally name (which may be missing too). False for anything else.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error)
{
    std::string current = path;
    // At most 41 links are followed before giving up with ELOOP.
    for (int links = 0; links <= 40; ++links) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            // A missing name is a valid target, since the final rename creates it; any other lstat
            // error is reported.
            if (errno != ENOENT)
                return Failed(path, errno, error);
            target = current;
            return true;
        }
        if (S_ISREG(info.st_mode)) {
            target = current;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            error = "cannot write " + path + ": " + (current == path ? "it" : current) + " is " +
                    FileKind(info.st_mode) + ", not a regular file";
            return false;
        }
        char link[PATH_MAX];
        // readlink adds no terminating NUL, and a result that fills the whole buffer may have been
        // cut short, so it is refused as too long.
        const ssize_t length = readlink(current.c_str(), link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) >= sizeof link)
            return Failed(path, length < 0 ? errno : ENAMETOOLONG, error);
        const std::string next(link, static_cast<size_t>(length));
        const size_t slash = current.rfind('/');
        // A relative link target is resolved against the link's own folder: dir/game.pgn pointing
        // to real.pgn gives dir/real.pgn; an absolute target replaces `current` outright.
        current = next[0] == '/' || slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
    }
    return Failed(path, ELOOP, error);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // A partial write advances past the written bytes and loops, and EINTR retries; a return
        // of 0 counts as failure so the loop cannot spin forever.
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
    // Only the name is handed back; the other writer reopens the temporary by that name.
    close(fd);
    return true;
}

bool ReplaceWithTemporary(const std::string& temporary, const std::string& path, std::string& error)
{
    // On failure the temporary is removed so that no stray PATH.tmp-* file is left behind.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int cause = errno;
        unlink(temporary.c_str());
        return Failed(path, cause, error);
    }
    return true;
}

bool WriteFileAtomically(const std::string& name, const std::string& contents, std::string& error)
{
    std::string path;
    // From here on `path` is the file the links finally name, so the temporary lands in that
    // file's folder and the rename replaces it, not the link.
    if (!ResolveWriteTarget(name, path, error))
        return false;
    std::string temporary;
    const int fd = OpenTemporary(path, "", temporary, error);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, contents.data(), contents.size());
    // errno is kept right after the write, before close can change it.
    int cause = errno;
    // A close failure is reported only when the write itself succeeded, so the first error is the
    // one named.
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
