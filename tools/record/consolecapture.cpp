// The standard output descriptor pointed at a temporary file and back, with a replay at exit.
#include "consolecapture.h"

#include <unistd.h>

#include <cstdlib>

namespace {
CConsoleCapture* active = nullptr;  // the capture an exit inside the set-up must replay
}

void CConsoleCapture::Hold()
{
    held = std::tmpfile();
    if (!held)
        return;  // nothing to hold it in: the set-up prints as the program does
    std::fflush(stdout);
    console = dup(STDOUT_FILENO);
    dup2(fileno(held), STDOUT_FILENO);
    static const bool registered = std::atexit(ReplayAtExit) == 0;
    (void)registered;
    active = this;
}

std::string CConsoleCapture::Release()
{
    std::string text;
    if (active == this)
        active = nullptr;
    if (!held)
        return text;
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    console = -1;
    std::rewind(held);
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, held)) > 0)
        text.append(buffer, count);
    std::fclose(held);
    held = nullptr;
    return text;
}

void CConsoleCapture::ReplayAtExit()
{
    if (!active)
        return;
    const std::string text = active->Release();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
