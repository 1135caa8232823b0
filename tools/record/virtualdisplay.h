// A private virtual X server (Xvfb) for the recorder when there is no display. Owns the server process
// and ends it when destroyed, which static destruction does even when the process ends by exit().
#pragma once

#include <string>

class CVirtualDisplay {
public:
    CVirtualDisplay() = default;
    ~CVirtualDisplay();
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;

    // Starts a server with a screen of at least width x height and points DISPLAY at it.
    // Returns false with a one-line reason in `error`.
    bool Start(int width, int height, std::string& error);

private:
    int pid = -1;
};
