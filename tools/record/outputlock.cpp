// flock on OUTPUT.lock: the lock goes with the descriptor, so a run that dies for any reason lets go of it.
#include "outputlock.h"

#include "frameoutput.h"
#include "stopsignals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace {

// The last part of a path: "dir/run.mp4" gives "run.mp4"; a path without a slash comes back whole.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "NAME.tmp-" and six characters of mkstemp's alphabet, then anything.
bool IsTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string prefix = name + ".tmp-";
    // The prefix is compared first; an entry shorter than the prefix simply fails that compare.
    // For name "a.mp4", "a.mp4.tmp-Ab12Cd.png" passes, while "a.mp4.tmp-Ab1" is too short and
    // "a.mp4.tmp-Ab_1Cd" fails the character test.
    if (entry.compare(0, prefix.size(), prefix) != 0 || entry.size() < prefix.size() + 6)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return false;
    return true;
}

// The output that a recorder's lock file (empty, as a recorder leaves it) or a temporary in the folder
// belongs to, or "".
std::string OutputNamedBy(const std::string& folder, const std::string& entry)
{
    const std::string lockEnding = ".lock";
    // A name that is only ".lock" is excluded by the size test. lstat does not follow links, so
    // only a regular, empty file counts as a lock file; a link or a file with data names nothing.
    if (entry.size() > lockEnding.size() &&
        entry.compare(entry.size() - lockEnding.size(), lockEnding.size(), lockEnding) == 0) {
        struct stat info {};
        const bool empty =
            lstat((folder + "/" + entry).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
        return empty ? entry.substr(0, entry.size() - lockEnding.size()) : "";
    }
    // Each ".tmp-" is tried from the rightmost leftward, because the output's own name may contain
    // ".tmp-". For "a.tmp-b.tmp-Xy12Zz" the rightmost gives "a.tmp-b". Requiring at > 0 keeps the
    // name non-empty and stops at - 1 from wrapping.
    for (size_t at = entry.rfind(".tmp-"); at != std::string::npos && at > 0; at = entry.rfind(".tmp-", at - 1)) {
        const std::string name = entry.substr(0, at);
        if (IsTemporaryOf(entry, name))
            return name;
    }
    return "";
}

}  // namespace

bool COutputLock::Acquire(const std::string& output, std::string& error)
{
    // Reset first, so a failure for another reason does not leave AcquireWithin waiting on an
    // earlier result.
    heldByAnother = false;
    const std::string lockPath = output + ".lock";
    // A run that ends removes its lock file while holding it; one that opened it just before must then
    // lock the file that now has the name, so it tries again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // O_CREAT makes the lock file the first time and reuses one a killed run left; O_NOFOLLOW
        // refuses a symlink at that name.
        const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (lockFd < 0) {
            error = "cannot lock " + output + ": cannot create " + lockPath + ": " + std::strerror(errno);
            return false;
        }
        // Non-blocking: a lock already held fails at once with EWOULDBLOCK, the only case that
        // sets heldByAnother.
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            const int cause = errno;
            close(lockFd);
            heldByAnother = cause == EWOULDBLOCK;
            error = cause == EWOULDBLOCK ? "another recorder is writing " + output + " (it holds " + lockPath + ")"
                                         : "cannot lock " + output + ": " + std::strerror(cause);
            return false;
        }
        struct stat held {};
        struct stat named {};
        // The locked descriptor and the current name must be the same inode. If the holder
        // unlinked the file between our open and flock, we hold a lock no one else can find, so we
        // close it and open the name again.
        if (fstat(lockFd, &held) == 0 && stat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            path = lockPath;
            fd = lockFd;
            RemoveAtAbruptExit(path);
            return true;
        }
        close(lockFd);
    }
    error = "cannot lock " + output + ": " + lockPath + " keeps changing";
    return false;
}

bool COutputLock::AcquireWithin(const std::string& output, int waitMs, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Waits only while the failure is a lock held by another recorder; any other error returns at
    // once. The deadline is checked after a failed attempt, so a waitMs of 0 still tries once.
    while (!Acquire(output, error)) {
        if (!heldByAnother || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void COutputLock::Release()
{
    if (fd < 0)
        return;
    // The file is unlinked while the lock is still held, the order Acquire's inode check relies
    // on: a waiter that opened the old file finds the name gone or changed and retries.
    ForgetAtAbruptExit(path);
    unlink(path.c_str());
    close(fd);
    fd = -1;
    path.clear();
}

void RemoveAbandonedOutputs(const std::string& output)
{
    const std::string folder = FolderOf(output);
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = OutputNamedBy(folder, entry->d_name);
            // The output being recorded is skipped. The set keeps each name once, though a lock
            // file and several temporaries may all name it.
            if (!name.empty() && name != NameOf(output))
                names.insert(name);
        }
        closedir(dir);
    }
    for (const std::string& name : names) {
        COutputLock abandoned;
        std::string busy;
        // Success means no recorder holds that output; the lock is kept while its temporaries go,
        // and when `abandoned` leaves scope, Release unlinks the lock file as well.
        if (!abandoned.Acquire(folder + "/" + name, busy))
            continue;  // its recorder is running
        RemoveStaleTemporaries(folder + "/" + name);
    }
}

void RemoveStaleTemporaries(const std::string& output)
{
    const std::string folder = FolderOf(output);
    const std::string name = NameOf(output);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, name))
            continue;
        const std::string stale = folder + "/" + entry->d_name;
        struct stat info {};
        // lstat keeps a link named like a temporary from being followed; it is neither a folder
        // nor a regular file, so it stays, as does any other kind of entry.
        if (lstat(stale.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            RemoveFrameFolder(stale);
        else if (S_ISREG(info.st_mode))
            unlink(stale.c_str());
    }
    closedir(dir);
}
