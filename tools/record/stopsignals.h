// The recorder's answer to SIGINT, SIGTERM, SIGHUP and SIGQUIT, alike in every stage. While the scene is
// set up (a stage that may wait in a library call for a long time) a signal ends the process at once from
// the handler, after removing what is registered here; while frames are recorded it only asks the frame
// loop to stop, and the blocking calls it interrupts (writes to ffmpeg, waits) return so the loop sees it.
// Owns the handlers and the list of paths to remove at such an exit.
#pragma once

#include <signal.h>

#include <string>

// Installs the handlers, in the immediate-exit stage. Call first in main.
void InstallStopSignals();
// From now on a signal only sets the request (the frame loop's stage).
void StopByRequest();
// The signal that asked to stop, or 0.
int StopRequested();
// The request answered otherwise than by stopping (a followed game's video is completed): the output
// finishes as if none had come, and a further signal asks again.
void ForgetStopRequest();
// "SIGTERM" for its number.
const char* StopSignalName(int signalNumber);
// "stopped by SIGTERM; nothing was written" for the signal that asked.
std::string StoppedMessage();

// Blocks the stop signals in this thread while it lives (and in the threads it starts meanwhile, which
// keep the mask): the handler never sees half a change, and a signal reaches the threads that look for it.
class StopSignalsBlocked {
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
    sigset_t previous;
};

// Paths that an immediate exit (a stop signal while setting up, or a crash) removes; at most a few, each
// kept in a fixed buffer so that the handler need not allocate. Forget takes one off again.
void RemoveAtAbruptExit(const std::string& path);
void ForgetAtAbruptExit(const std::string& path);
