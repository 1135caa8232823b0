// Signal handlers that use only async-signal-safe calls: unlink, write, _exit; the request is a sig_atomic_t.
#include "stopsignals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Besides getting OnStop, these four make up the mask that Install adds to every handler and that
// StopSignalsBlocked blocks.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxPaths = 4;
// Each slot holds a path plus its terminator, so a path of 4095 characters fits and a longer one
// is not registered.
constexpr int kMaxPath = 4096;

char pathsToRemove[kMaxPaths][kMaxPath] = {};
// Starts at 1, so a stop signal that arrives before StopByRequest ends the process from the
// handler.
volatile std::sig_atomic_t immediateExit = 1;
volatile std::sig_atomic_t requested = 0;

void RemoveRegistered()
{
    for (auto& path : pathsToRemove)
        if (path[0] != '\0')
            unlink(path);
}

void WriteText(const char* text)
{
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void OnStop(int signalNumber)
{
    // Recorded before the stage check, so StopRequested sees it in either stage.
    requested = signalNumber;
    if (!immediateExit)
        return;
    // Children (ffmpeg, Xvfb) end with us through their parent-death signal.
    RemoveRegistered();
    WriteText("quillmoor-record: stopped by ");
    WriteText(StopSignalName(signalNumber));
    WriteText("; nothing was written\n");
    _exit(1);
}

void OnCrash(int signalNumber)
{
    RemoveRegistered();
    // The re-raised signal stays blocked until this handler returns; then the default action ends
    // the process with that signal.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void Install(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    // Stop signals are held off during any handler, so OnStop cannot cut into OnCrash's removal or
    // into itself.
    sigemptyset(&action.sa_mask);
    for (const int stop : kStopSignals)
        sigaddset(&action.sa_mask, stop);
    // No SA_RESTART: a write to ffmpeg or a wait that a signal interrupts returns, and the loop looks.
    action.sa_flags = 0;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

StopSignalsBlocked::StopSignalsBlocked()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int stop : kStopSignals)
        sigaddset(&set, stop);
    // The old mask goes into previous so that the destructor puts back exactly that mask.
    pthread_sigmask(SIG_BLOCK, &set, &previous);
}

StopSignalsBlocked::~StopSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void InstallStopSignals()
{
    for (const int stop : kStopSignals)
        Install(stop, OnStop);
    for (const int crash : kCrashSignals)
        Install(crash, OnCrash);
    signal(SIGPIPE, SIG_IGN);
}

void StopByRequest()
{
    immediateExit = 0;
}

int StopRequested()
{
    return requested;
}

void ForgetStopRequest()
{
    requested = 0;
}

const char* StopSignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
    }
}

std::string StoppedMessage()
{
    // If no stop was requested, requested is 0 and the message reads "stopped by a signal".
    return std::string("stopped by ") + StopSignalName(requested) + "; nothing was written";
}

void RemoveAtAbruptExit(const std::string& path)
{
    const StopSignalsBlocked blocked;
    for (auto& slot : pathsToRemove) {
        // The first empty slot is used; when all four are full, the path is not registered.
        if (slot[0] == '\0' && path.size() < kMaxPath) {
            std::memcpy(slot, path.c_str(), path.size() + 1);
            return;
        }
    }
}

void ForgetAtAbruptExit(const std::string& path)
{
    const StopSignalsBlocked blocked;
    // A path registered more than once is cleared from every slot that holds it.
    for (auto& slot : pathsToRemove)
        if (path == slot)
            slot[0] = '\0';
}
