// A private virtual X server for one test (the recorder's, platform/virtualdisplay), so window tests see
// only their own windows and know the screen size. Ends with the object. Adds the test's commands.
#pragma once

#include "platform/virtualdisplay.h"

#include <string>

class XServer {
public:
    // Throws when the server does not start.
    explicit XServer(int width = 1280, int height = 1024);
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // "DISPLAY=:N", ready for a child's environment.
    std::string DisplayEnv() const { return "DISPLAY=" + display; }
    // The server's process id (to hold it with SIGSTOP).
    int ServerPid() const { return server.Pid(); }
    // Runs a shell command against this server (xdotool, xwininfo) and returns its trimmed output.
    std::string Run(const std::string& command) const;
    // Waits up to timeoutSeconds for a window of this title, or of this title then a space and more (the
    // viewer's "Quillmoor — White – Black (Event)"); returns its id or "".
    std::string WaitForWindow(const std::string& title, int timeoutSeconds = 30) const;

private:
    CVirtualDisplay server;
    std::string display;
};
