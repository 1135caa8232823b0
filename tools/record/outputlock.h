// One recorder per output: a lock file "OUTPUT.lock" beside the output, held with flock for the whole
// run and removed at its end. A lock file left by a killed run holds no lock; the next run takes it over.
// Owns the lock file and its descriptor.
#pragma once

#include <string>

class COutputLock {
public:
    COutputLock() = default;
    ~COutputLock() { Release(); }
    COutputLock(const COutputLock&) = delete;
    COutputLock& operator=(const COutputLock&) = delete;

    // False with a one-line reason when another recorder holds the output, or the lock cannot be made.
    bool Acquire(const std::string& output, std::string& error);
    // Removes the lock file, then lets go of the lock.
    void Release();

private:
    std::string path;
    int fd = -1;
};

// Removes what a killed run aiming at `output` left beside it: files or folders named
// OUTPUT.tmp-XXXXXX (with any ending). Only while holding the output's lock, so no running recorder's
// temporaries are touched. A folder loses its frame images only; anything else in it keeps it.
void RemoveStaleTemporaries(const std::string& output);
