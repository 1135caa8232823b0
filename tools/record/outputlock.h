// One recorder per output: a lock file "OUTPUT.lock" beside the output, held with flock for the whole
// run and removed at its end. The kernel lets go of the lock with the process, however it ends: a lock
// file left by a killed run holds no lock and blocks nothing, and the next recording into that folder
// removes it with the run's temporaries. Owns the lock file and its descriptor.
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
    // As Acquire, but waits up to waitMs for another recorder to let go of the output: one that was just
    // stopped may still be ending.
    bool AcquireWithin(const std::string& output, int waitMs, std::string& error);
    // Removes the lock file, then lets go of the lock.
    void Release();

private:
    std::string path;
    int fd = -1;
    bool heldByAnother = false;  // why the last Acquire failed
};

// Removes what a killed run aiming at `output` left beside it: files or folders named
// OUTPUT.tmp-XXXXXX (with any ending). Only while holding the output's lock, so no running recorder's
// temporaries are touched. A folder loses its frame images only; anything else in it keeps it.
void RemoveStaleTemporaries(const std::string& output);

// The same for every other output of the folder that `output` is written into: each one named by a lock
// file (NAME.lock) or a temporary (NAME.tmp-XXXXXX...) there whose lock no recorder holds loses its
// temporaries and its lock file. Another recorder's output that is being written is left alone.
void RemoveAbandonedOutputs(const std::string& output);
