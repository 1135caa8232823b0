// The window callbacks, the frame clock and the frame path: each callback hands its event to the viewer
// when there is one, else to the hub. Owns the global hub pointer and the clock's counts; uses GLUT.
#include "app/callbacks.h"

#include "app/chessscene.h"
#include "viewer/viewer.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <ctime>

CChessScene* scene = nullptr;

int64_t timerFrequency = 0;
int64_t timerStart = 0;
int64_t timerNow = 0;
double frameTime = 0.0;

namespace {

CViewer* viewer = nullptr;

// CLOCK_MONOTONIC in nanoseconds: 10^9 counts per second.
void QueryPerformanceCounter(int64_t* counts)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    *counts = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void QueryPerformanceFrequency(int64_t* countsPerSecond)
{
    *countsPerSecond = 1000000000;
}

void MouseCallback(int button, int state, int x, int y)
{
    viewer->OnMouse(button, state, x, y);
}

void MotionCallback(int x, int y)
{
    viewer->OnMotion(x, y);
}

// Iconified or wholly covered, the window shows nothing worth an engine's analysis.
void WindowStatusCallback(int state)
{
    viewer->OnWindowShown(state != GLUT_HIDDEN && state != GLUT_FULLY_COVERED);
}

}  // namespace

void StartFrameTimer()
{
    QueryPerformanceFrequency(&timerFrequency);
    QueryPerformanceCounter(&timerStart);
}

void ReadFrameTimer()
{
    QueryPerformanceCounter(&timerNow);
    const int64_t elapsed = timerNow - timerStart;
    frameTime = static_cast<double>(elapsed) / static_cast<double>(timerFrequency);
}

void UseViewer(CViewer* replayViewer)
{
    viewer = replayViewer;
}

void AdvanceFrame(float fps)
{
    if (viewer)
        viewer->Update(fps);
    else
        scene->Update(fps);
}

void DrawFrame()
{
    if (viewer)
        viewer->Render();
    else
        scene->Render();
#ifdef QUILLMOOR_GL_CHECKS
    // Check builds only (scripts/soak.sh): one read of the error flag per frame, so a long run shows
    // any GL error a frame raised. The release frame path never reads it.
    static long frame = 0;
    ++frame;
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        std::printf("GL error 0x%04X in frame %ld\n", error, frame);
#endif
}

void RegisterCallbacks()
{
    glutDisplayFunc(DisplayCallback);
    glutReshapeFunc(ReshapeCallback);
    glutKeyboardFunc(KeyboardCallback);
    glutSpecialFunc(SpecialCallback);
    glutIdleFunc(IdleCallback);
    if (viewer) {
        glutMouseFunc(MouseCallback);
        glutMotionFunc(MotionCallback);
        glutWindowStatusFunc(WindowStatusCallback);
    }
}

void DisplayCallback()
{
    DrawFrame();
    glutSwapBuffers();
}

void ReshapeCallback(int width, int height)
{
    scene->Reshape(width, height);
}

void KeyboardCallback(unsigned char key, int x, int y)
{
    if (viewer)
        viewer->OnKey(key);
    else
        scene->OnKey(key, x, y);
}

void SpecialCallback(int key, int x, int y)
{
    if (viewer)
        viewer->OnSpecialKey(key);
    else
        scene->OnSpecialKey(key, x, y);
}

void IdleCallback()
{
    ReadFrameTimer();
    StartFrameTimer();
    // A zero frame time gives an infinite rate (IEEE); every per-frame step is then zero.
    AdvanceFrame(static_cast<float>(1.0 / frameTime));
    glutPostRedisplay();
}
