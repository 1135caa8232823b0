// The real program under its own virtual X server, driven by real key events.
#include "support/process.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

namespace {

// The window's place and size as xwininfo reports them; any field whose line is not found stays 0.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry ReadGeometry(const XServer& x, const std::string& window)
{
    // Each field is taken from the first line that matches its label, so the X and Y values are
    // absolute screen coordinates and may be negative.
    const std::string info = x.Run("xwininfo -id " + window);
    Geometry g;
    std::smatch m;
    if (std::regex_search(info, m, std::regex("Absolute upper-left X:\\s+(-?\\d+)")))
        g.x = std::stoi(m[1]);
    if (std::regex_search(info, m, std::regex("Absolute upper-left Y:\\s+(-?\\d+)")))
        g.y = std::stoi(m[1]);
    if (std::regex_search(info, m, std::regex("Width:\\s+(\\d+)")))
        g.width = std::stoi(m[1]);
    if (std::regex_search(info, m, std::regex("Height:\\s+(\\d+)")))
        g.height = std::stoi(m[1]);
    return g;
}

// Polls until the window has the wanted size (the toolkit applies resizes asynchronously).
Geometry WaitForSize(const XServer& x, const std::string& window, int width, int height)
{
    Geometry g;
    // At most 100 reads 50 ms apart, so about five seconds. The last geometry read is returned
    // even when it never matched, so the caller's EXPECT shows the size actually reached.
    for (int i = 0; i < 100; ++i) {
        g = ReadGeometry(x, window);
        if (g.width == width && g.height == height)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return g;
}

// The GLEW status line, then any two further lines.
const std::regex kStartupLines("^Status: Using GLEW [0-9.]+\n[^\n]+\n[^\n]+\n");
// The same three lines, but the two after the GLEW line must each begin with a version number
// whose major part is nonzero.
const std::regex
    kVersionLines("^Status: Using GLEW [0-9.]+\n[1-9][0-9]*\\.[0-9]+[^\n]*\n[1-9][0-9]*\\.[0-9]+[^\n]*\n");

}  // namespace

TEST(ProgramTest, OpensTheWindowAndEndsOnEscape)
{
    XServer x;
    // The program runs against this test's own X display, with the crash-trace environment added.
    RunningProcess program({QUILLMOOR_BINARY}, QUILLMOOR_RUN_DIR, WithCrashTrace({x.DisplayEnv()}));
    const std::string window = x.WaitForWindow("Quillmoor");
    // An empty id means no window with that title appeared, and every later step would need it.
    ASSERT_FALSE(window.empty()) << "no window titled Quillmoor";
    const Geometry g = ReadGeometry(x, window);
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 768);

    // Half a second after the window appears the program must still be running. A main loop that
    // returned early would fail here.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.Running()) << "the main loop keeps running";
    x.Run("xdotool windowfocus " + window + " key Escape");
    const ProcessResult result = program.Wait(20);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_TRUE(std::regex_search(result.out, kStartupLines)) << result.out;
    // The driver's own version strings, whichever driver it is: "MAJOR.MINOR..." for GL, then for GLSL.
    EXPECT_TRUE(std::regex_search(result.out, kVersionLines)) << result.out;
}

TEST(ProgramTest, F2TogglesFullScreenAndBack)
{
    XServer x(1280, 1024);
    RunningProcess program({QUILLMOOR_BINARY}, QUILLMOOR_RUN_DIR, WithCrashTrace({x.DisplayEnv()}));
    const std::string window = x.WaitForWindow("Quillmoor");
    ASSERT_FALSE(window.empty());

    // Other keys change nothing.
    x.Run("xdotool windowfocus " + window + " key F3 a Return");
    // After the keys that should do nothing, the program is still running and still 1024 wide.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(ReadGeometry(x, window).width, 1024);

    x.Run("xdotool windowfocus " + window + " key F2");
    // The screen was made 1280x1024 so full screen can be told apart from the 1024x768 window.
    const Geometry full = WaitForSize(x, window, 1280, 1024);
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 1024);

    x.Run("xdotool windowfocus " + window + " key F2");
    const Geometry windowed = WaitForSize(x, window, 1024, 768);
    EXPECT_EQ(windowed.width, 1024);
    EXPECT_EQ(windowed.height, 768);
    // Leaving full screen puts the window back at 50,50 as well as at its old size.
    EXPECT_EQ(windowed.x, 50);
    EXPECT_EQ(windowed.y, 50);

    x.Run("xdotool windowfocus " + window + " key Escape");
    const ProcessResult result = program.Wait(20);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
}

TEST(ProgramTest, MissingShadowExtensionEndsWithStatusOneAfterTheGlewLine)
{
    XServer x;
    // Mesa can take GL_ARB_shadow away from a real driver (GL_ARB_depth_texture it cannot).
    const ProcessResult result = RunProcess({QUILLMOOR_BINARY}, QUILLMOOR_RUN_DIR,
                                            {x.DisplayEnv(), "MESA_EXTENSION_OVERRIDE=-GL_ARB_shadow"});
    // The run ends by itself with status 1 and no window is needed. regex_match needs the whole
    // output to be the GLEW line alone, so nothing else may be printed before the exit.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(std::regex_match(result.out, std::regex("Status: Using GLEW [0-9.]+\n"))) << result.out;
}

// The window tests' children die of a fault as they would have, with their backtrace on standard error.
TEST(ProgramTest, AChildThatCrashesLeavesItsBacktraceAndKeepsItsStatus)
{
    const std::vector<std::string> env = WithCrashTrace({});
    // An empty environment means the sanitizer build, where the crash trace is not installed.
    if (env.empty())
        GTEST_SKIP() << "the sanitizer build reports faults itself";
    // The shell sends SIGSEGV to itself. The reported status follows the shell convention of 128
    // plus the signal number.
    const ProcessResult result = RunProcess({"/bin/sh", "-c", "kill -SEGV $$"}, "/", env);
    EXPECT_EQ(result.exitStatus, 128 + SIGSEGV);
    // The trace names the signal by number, 11, as SIGSEGV is on Linux.
    const std::regex report("crash trace: signal 11, thread [0-9]+ of process [0-9]+, sent by process [0-9]+\n");
    EXPECT_TRUE(std::regex_search(result.err, report)) << result.err;
}
