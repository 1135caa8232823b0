// Preloaded into the program by the window tests. Should the program die of a fault, its standard error
// gets the signal's number and a backtrace first, and it then dies as it would have (same signal, same
// status): a crash that shows only on another machine leaves more behind than "exit status 139".
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kDeepestFrames = 64;

// The handler's stack, for a fault that came from running out of the main thread's stack.
char alternateStack[64 * 1024];

void WriteText(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    if (write(STDERR_FILENO, text, length) < 0) {
        // Nothing else to tell it to.
    }
}

void WriteNumber(unsigned long number, unsigned base = 10)
{
    char digits[24];
    int at = sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = "0123456789abcdef"[number % base];
        number /= base;
    } while (number > 0 && at > 0);
    WriteText(digits + at);
}

// Only calls that are safe in a signal handler: write, and backtrace once its library is loaded.
void ReportFault(int signal, siginfo_t* info, void*)
{
    WriteText("\ncrash trace: signal ");
    WriteNumber(static_cast<unsigned>(signal));
    WriteText(", thread ");
    WriteNumber(static_cast<unsigned long>(gettid()));
    WriteText(" of process ");
    WriteNumber(static_cast<unsigned long>(getpid()));
    // A fault names its address; a signal that another process sent names that process.
    if (info->si_code == SI_USER || info->si_code == SI_TKILL) {
        WriteText(", sent by process ");
        WriteNumber(static_cast<unsigned long>(info->si_pid));
    } else {
        WriteText(", code ");
        WriteNumber(static_cast<unsigned long>(info->si_code));
        WriteText(" at 0x");
        WriteNumber(reinterpret_cast<unsigned long>(info->si_addr), 16);
    }
    WriteText("\n");
    void* frames[kDeepestFrames];
    backtrace_symbols_fd(frames, backtrace(frames, kDeepestFrames), STDERR_FILENO);
    // The handler is gone (SA_RESETHAND) and the signal unblocked (SA_NODEFER): this ends the process.
    raise(signal);
}

__attribute__((constructor)) void InstallFaultReport()
{
    // The first backtrace loads the unwinder, which allocates: that must not happen in the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = ReportFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFaultSignals)
        sigaction(signal, &action, nullptr);
}

}  // namespace
