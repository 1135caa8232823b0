// The tests' own broadcast server on 127.0.0.1 (tests/viewer/broadcast_server.py): what it answers is set in
// its control file, what it answered is read from its log. Header-only: the script is found through the
// test binary's QUILLMOOR_SOURCE_DIR.
#pragma once

#include "support/process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

class BroadcastServer {
public:
    BroadcastServer()
        : server({"python3", QUILLMOOR_SOURCE_DIR "/tests/viewer/broadcast_server.py", folder.path + "/control",
                  folder.path + "/text", folder.path + "/log"},
                 folder.path)
    {
        Answer("serve", "");
        for (int tries = 0; tries < 100 && port.empty(); ++tries) {
            Pause();
            const std::string out = server.OutputSoFar();
            if (out.find('\n') != std::string::npos)
                port = out.substr(0, out.find('\n'));
        }
        EXPECT_FALSE(port.empty()) << "the server did not start";
    }
    ~BroadcastServer() { kill(server.Pid(), SIGKILL); }
    BroadcastServer(const BroadcastServer&) = delete;
    BroadcastServer& operator=(const BroadcastServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + port + "/round3.pgn"; }
    void Answer(const std::string& mode, const std::string& text)
    {
        WriteFile(folder.path + "/text", text);
        WriteFile(folder.path + "/control", mode);
    }
    // Waits until the server has answered so at least once more than `before` times; the count now.
    size_t WaitForAnswer(const std::string& mode, size_t before = 0)
    {
        size_t count = 0;
        for (int tries = 0; tries < 150 && count <= before; ++tries) {
            Pause();
            count = Answers(mode);
        }
        return count;
    }
    size_t Answers(const std::string& mode) const
    {
        std::istringstream log(ReadFile(folder.path + "/log"));
        size_t count = 0;
        for (std::string line; std::getline(log, line);)
            count += line == mode;
        return count;
    }

private:
    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

    const ScopedTempDir folder{"quillmoor-server"};
    RunningProcess server;
    std::string port;
};
