// A private virtual X server (Xvfb), for the recorder when there is no display and for the window tests.
// Owns the server process and ends it when destroyed, which static destruction does even when the process
// ends by exit().
#pragma once

#include <string>

class CVirtualDisplay {
public:
    CVirtualDisplay() = default;
    ~CVirtualDisplay();
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;

    // Starts a server with a screen of width x height (24-bit) and waits until it takes clients.
    // Returns false with a one-line reason in `error`.
    bool Start(int width, int height, std::string& error);
    // ":N", once started.
    const std::string& Display() const { return display; }
    // The server's process id once started, else -1.
    int Pid() const { return pid; }

private:
    int pid = -1;
    std::string display;
};
