// One frame of the real program recorded with apitrace, plain and as the viewer with the board marks:
// the GL calls of its passes in order, with their key arguments.
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The calls of the last whole frame: between the last two buffer swaps.
std::vector<std::string> LastFrame(const std::vector<std::string>& calls)
{
    std::vector<size_t> swaps;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind("glXSwapBuffers(", 0) == 0)
            swaps.push_back(i);
    if (swaps.size() < 2)
        return {};
    const size_t end = swaps.back();
    const size_t begin = swaps[swaps.size() - 2] + 1;
    return std::vector<std::string>(calls.begin() + begin, calls.begin() + end);
}

// A call line matches a pattern that it starts with; '*' in the pattern stands for any text.
bool Matches(const std::string& line, const std::string& pattern)
{
    size_t at = 0;
    size_t from = 0;
    for (;;) {
        const size_t star = pattern.find('*', from);
        const std::string piece =
            pattern.substr(from, star == std::string::npos ? std::string::npos : star - from);
        const size_t found = line.find(piece, at);
        if (found == std::string::npos || (from == 0 && found != 0))
            return false;
        at = found + piece.size();
        if (star == std::string::npos)
            return true;
        from = star + 1;
    }
}

// The frame, pass by pass, matched in this order; other calls may come between them (the objects'
// draws, the toolkit's bitmap state).
const std::vector<std::string> kFrame = {
    // start of the frame
    "glDisable(cap = GL_LIGHTING)",
    "glDisable(cap = GL_TEXTURE_2D)",
    "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)",
    // shadow pass
    "glMatrixMode(mode = GL_PROJECTION)",
    "glLoadMatrixf(m = {2.414214, 0, 0, 0, 0, 2.414214, 0, 0, 0, 0, -2.333333, -1, 0, 0, -66.66666, 0})",
    "glMatrixMode(mode = GL_MODELVIEW)",
    "glLoadMatrixf(m = {-0.5144958, 0.4850713, -0.7071068, 0, 0, 0.8246212, 0.5656855, 0, 0.857493, 0.2910428, "
    "-0.4242641, 0, 0, 0, -35.35534, 1})",
    "glViewport(x = 0, y = 0, width = 2048, height = 2048)",
    "glCullFace(mode = GL_FRONT)",
    "glShadeModel(mode = GL_FLAT)",
    "glColorMask(red = GL_FALSE, green = GL_FALSE, blue = GL_FALSE, alpha = GL_FALSE)",
    "glEnable(cap = GL_POLYGON_OFFSET_FILL)",
    "glPolygonOffset(factor = 1, units = 1)",
    "glBindFramebufferEXT(target = GL_FRAMEBUFFER, framebuffer = 1)",
    "glClear(mask = GL_DEPTH_BUFFER_BIT)",
    "glDrawArrays(mode = GL_TRIANGLES",
    "glBindFramebufferEXT(target = GL_FRAMEBUFFER, framebuffer = 0)",
    "glCullFace(mode = GL_BACK)",
    "glShadeModel(mode = GL_SMOOTH)",
    "glColorMask(red = GL_TRUE, green = GL_TRUE, blue = GL_TRUE, alpha = GL_TRUE)",
    "glDisable(cap = GL_POLYGON_OFFSET_FILL)",
    "glPolygonOffset(factor = 0, units = 0)",
    "glClear(mask = GL_DEPTH_BUFFER_BIT)",
    // stencil marking
    "glMatrixMode(mode = GL_PROJECTION)",
    "glLoadMatrixf(",
    "glMatrixMode(mode = GL_MODELVIEW)",
    "glLoadMatrixf(",
    "glViewport(x = 0, y = 0, width = 1024, height = 768)",
    "glDisable(cap = GL_DEPTH_TEST)",
    "glColorMask(red = GL_FALSE, green = GL_FALSE, blue = GL_FALSE, alpha = GL_FALSE)",
    "glEnable(cap = GL_STENCIL_TEST)",
    "glClear(mask = GL_STENCIL_BUFFER_BIT)",
    "glStencilOp(fail = GL_REPLACE, zfail = GL_REPLACE, zpass = GL_REPLACE)",
    "glStencilFunc(func = GL_ALWAYS, ref = 1, mask = 4294967295)",
    "glDrawArrays(mode = GL_TRIANGLES",
    "glColorMask(red = GL_TRUE, green = GL_TRUE, blue = GL_TRUE, alpha = GL_TRUE)",
    "glEnable(cap = GL_DEPTH_TEST)",
    "glStencilFunc(func = GL_EQUAL, ref = 1, mask = 4294967295)",
    "glStencilOp(fail = GL_KEEP, zfail = GL_KEEP, zpass = GL_KEEP)",
    // mirror pass
    "glUseProgram(program = ",
    "glGetUniformLocation(program = *, name = \"shadowMap\")",
    "glUniform1i(location = *, v0 = 1)",
    "glEnable(cap = GL_LIGHTING)",
    "glLightfv(light = GL_LIGHT0, pname = GL_AMBIENT, params = {0.2, 0.2, 0.2, 1})",
    "glLightfv(light = GL_LIGHT0, pname = GL_DIFFUSE, params = {2, 2, 2, 1})",
    "glLightfv(light = GL_LIGHT0, pname = GL_SPECULAR, params = {2, 2, 2, 1})",
    "glActiveTexture(texture = GL_TEXTURE1)",
    "glMatrixMode(mode = GL_TEXTURE)",
    "glLoadIdentity()",
    "glTranslatef(x = 0.5, y = 0.5, z = 0.5)",
    "glScalef(x = 0.5, y = 0.5, z = 0.5)",
    "glMultMatrixf(m = {2.414214, 0, 0, 0, 0, 2.414214, 0, 0, 0, 0, -2.333333, -1, 0, 0, -66.66666, 0})",
    "glMultMatrixf(m = {-0.5144958, 0.4850713, -0.7071068, 0, 0, 0.8246212, 0.5656855, 0, 0.857493, 0.2910428, "
    "-0.4242641, 0, 0, 0, -35.35534, 1})",
    "glMultMatrixf(",  // the inverse camera view
    "glMatrixMode(mode = GL_MODELVIEW)",
    "glActiveTexture(texture = GL_TEXTURE0)",
    "glLightfv(light = GL_LIGHT0, pname = GL_POSITION, params = {-25, -20, -15, 1})",
    "glEnable(cap = GL_TEXTURE_2D)",
    "glCullFace(mode = GL_FRONT)",
    "glScalef(x = 1, y = -1, z = 1)",
    "glDrawArrays(mode = GL_TRIANGLES",
    "glCullFace(mode = GL_BACK)",
    // board pass
    "glDisable(cap = GL_STENCIL_TEST)",
    "glEnable(cap = GL_BLEND)",
    "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE_MINUS_SRC_ALPHA)",
    "glLightfv(light = GL_LIGHT0, pname = GL_POSITION, params = {-25, 20, -15, 1})",
    "glGetUniformLocation(program = *, name = \"alpha\")",
    "glUniform1f(location = *, v0 = 0.6)",
    "glDrawArrays(mode = GL_TRIANGLES",
    "glDisable(cap = GL_BLEND)",
    // piece pass
    "glDrawArrays(mode = GL_TRIANGLES",
    // sky box and read-out
    "glDisable(cap = GL_LIGHTING)",
    "glUseProgram(program = 0)",
    "glShadeModel(mode = GL_FLAT)",
    "glDrawArrays(mode = GL_TRIANGLES",
    "glDisable(cap = GL_TEXTURE_2D)",
    "glMatrixMode(mode = GL_PROJECTION)",
    "glPushMatrix()",
    "glLoadIdentity()",
    "glOrtho(left = 0, right = 1024, bottom = 768, top = 0, zNear = -1, zFar = 1)",
    "glMatrixMode(mode = GL_MODELVIEW)",
    "glPushMatrix()",
    "glLoadIdentity()",
    "glColor4f(red = 0.5, green = 0.5, blue = 0.5, alpha = 1)",
    "glRasterPos2f(x = 0, y = 40)",
    "glBitmap(",
    "glMatrixMode(mode = GL_PROJECTION)",
    "glPopMatrix()",
    "glMatrixMode(mode = GL_MODELVIEW)",
    "glPopMatrix()",
    "glFinish()",
};

int SwapsRecorded(const std::string& trace)
{
    const std::string count =
        Shell("apitrace dump --call-nos=no --color=never '" + trace + "' 2>/dev/null | grep -c glXSwapBuffers");
    return count.empty() ? 0 : std::stoi(count);
}

// The program run under apitrace in the runnable folder with the arguments; after a few frames the keys
// (if any) are typed and a few frames more drawn, then ESC ends it. The calls of its last whole frame.
std::vector<std::string> TraceLastFrame(const std::vector<std::string>& arguments, const std::string& keys)
{
    const ScopedTempDir temp("quillmoor-trace");
    const std::string& folder = temp.path;
    const std::string trace = folder + "/frame.trace";
    XServer x(1024, 768);
    {
        std::vector<std::string> argv = {"apitrace", "trace", "--output=" + trace, QUILLMOOR_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        RunningProcess program(argv, QUILLMOOR_RUN_DIR, {x.DisplayEnv()});
        const std::string window = x.WaitForWindow("Quillmoor", 60);
        EXPECT_FALSE(window.empty());
        if (window.empty())
            return {};
        // A few frames: the trace is written as the program goes, so count its swaps. A slow build (the
        // sanitizers) on a busy machine takes far longer per frame than a plain one.
        const auto drawFrames = [&](int count) {
            const int target = SwapsRecorded(trace) + count;
            for (int waited = 0; waited < 120 && SwapsRecorded(trace) < target; ++waited)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        };
        drawFrames(3);
        if (!keys.empty()) {
            x.Run("xdotool windowfocus " + window + " key " + keys);
            drawFrames(3);
        }
        x.Run("xdotool windowfocus " + window + " key Escape");
        EXPECT_EQ(program.Wait(60).exitStatus, 0);
    }
    Shell("apitrace dump --call-nos=no --color=never " + trace + " > " + folder + "/frame.txt");
    return LastFrame(Lines(ReadFile(folder + "/frame.txt")));
}

void ExpectCallsInOrder(const std::vector<std::string>& frame, const std::vector<std::string>& calls)
{
    size_t at = 0;
    for (const std::string& call : calls) {
        while (at < frame.size() && !Matches(frame[at], call))
            ++at;
        ASSERT_LT(at, frame.size()) << "not found in order: " << call;
        ++at;
    }
}

int ProgramSwitches(const std::vector<std::string>& frame)
{
    int switches = 0;
    for (const std::string& call : frame)
        switches += Matches(call, "glUseProgram(") ? 1 : 0;
    return switches;
}

// The viewer's frame: the frame above with the square marks between the board and the pieces.
std::vector<std::string> ViewerFrameWithMarks()
{
    const std::vector<std::string> markPass = {
        "glUseProgram(program = 0)",
        "glDisable(cap = GL_LIGHTING)",
        "glDisable(cap = GL_TEXTURE_2D)",
        "glEnable(cap = GL_BLEND)",
        "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE_MINUS_SRC_ALPHA)",
        "glDepthMask(flag = GL_FALSE)",
        "glEnable(cap = GL_POLYGON_OFFSET_FILL)",
        "glPolygonOffset(factor = -1, units = -2)",
        "glPushAttrib(mask = GL_CURRENT_BIT)",
        "glBegin(mode = GL_QUADS)",
        "glColor4fv(v = {0.61, 0.78, 0, 0.5})",
        "glVertex3f(",
        "glEnd()",
        "glPopAttrib()",
        "glPolygonOffset(factor = 0, units = 0)",
        "glDisable(cap = GL_POLYGON_OFFSET_FILL)",
        "glDepthMask(flag = GL_TRUE)",
        "glDisable(cap = GL_BLEND)",
        "glEnable(cap = GL_TEXTURE_2D)",
        "glEnable(cap = GL_LIGHTING)",
        "glUseProgram(program = ",
    };
    std::vector<std::string> calls = kFrame;
    // The board pass ends by turning blending off.
    const auto boardPassEnd = std::find(calls.begin(), calls.end(), "glDisable(cap = GL_BLEND)");
    calls.insert(boardPassEnd + 1, markPass.begin(), markPass.end());
    return calls;
}

}  // namespace

TEST(FrameTraceTest, RecordedFrameRunsThePassesInOrder)
{
    const std::vector<std::string> frame = TraceLastFrame({}, "");
    ASSERT_FALSE(frame.empty()) << "fewer than two frames recorded";
    ExpectCallsInOrder(frame, kFrame);
    // The program is made current once and released once: the shadow pass, the stencil marking, the
    // sky box and the read-out draw with the fixed-function pipeline. (No square marks: they would
    // release it and make it current once more.)
    EXPECT_EQ(ProgramSwitches(frame), 2);
}

// The viewer at a game's final position (End): the last move's squares are tinted in a pass of their own
// between the board and the pieces, drawn without the program.
TEST(FrameTraceTest, ViewerFrameTintsTheSquaresBetweenTheBoardAndThePieces)
{
    const std::vector<std::string> frame = TraceLastFrame({QUILLMOOR_FIXTURE_DIR "/pgn/viewer-game.pgn"}, "End");
    ASSERT_FALSE(frame.empty()) << "fewer than two frames recorded";
    ExpectCallsInOrder(frame, ViewerFrameWithMarks());
    EXPECT_EQ(ProgramSwitches(frame), 4);
}
