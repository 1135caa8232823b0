/*
 * Starts a virtual display at construction, throwing its error text if it fails, and runs shell
 * commands against it with DISPLAY set and their errors discarded.
 */
#include "support/xserver.h"

#include "support/process.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

XServer::XServer(int width, int height)
{
    std::string error;
    if (!server.Start(width, height, error))
        throw std::runtime_error(error);
    display = server.Display();
}

std::string XServer::Run(const std::string& command) const
{
    return Shell("DISPLAY=" + display + " " + command + " 2>/dev/null");
}

std::string XServer::WaitForWindow(const std::string& title, int timeoutSeconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string id = Run("xdotool search --onlyvisible --name '^" + title + "( .*)?$'");
        // Only the first of several matching window ids is returned; an empty search sleeps 100 ms
        // and tries again.
        if (!id.empty())
            return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}
