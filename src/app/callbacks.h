// The window callbacks, the frame clock and the one path of a frame. The callbacks forward to the hub in
// `scene`, or to the viewer over it when one is in use; the recorder draws its frames through the same path.
#pragma once

#include <cstdint>

class CChessScene;
class CViewer;

extern CChessScene* scene;

// Frame clock: a monotonic counter read as signed 64-bit counts, and its counts per second.
extern int64_t timerFrequency;
extern int64_t timerStart;
extern int64_t timerNow;
extern double frameTime;  // seconds from timerStart to timerNow

void StartFrameTimer();
void ReadFrameTimer();

// From now on frames, keys and the mouse go to this viewer (never destroyed while in use); null for the
// plain replay of the hub.
void UseViewer(CViewer* viewer);

// One frame: advance the replay by one frame at `fps`, then draw it into the back buffer. Check builds
// report any OpenGL error the frame raised.
void AdvanceFrame(float fps);
void DrawFrame();

// Registers the window's callbacks: display, reshape, keyboard, special and idle, and with a viewer
// also the mouse and its motion.
void RegisterCallbacks();

void DisplayCallback();
void ReshapeCallback(int width, int height);
void KeyboardCallback(unsigned char key, int x, int y);
void SpecialCallback(int key, int x, int y);
void IdleCallback();
