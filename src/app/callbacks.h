// The window callbacks and the frame clock. The callbacks only forward to the hub in `scene`.
#pragma once

#include <cstdint>

class CChessScene;

extern CChessScene* scene;

// Frame clock: a monotonic counter read as signed 64-bit counts, and its counts per second.
extern int64_t timerFrequency;
extern int64_t timerStart;
extern int64_t timerNow;
extern double frameTime;  // seconds from timerStart to timerNow

void StartFrameTimer();
void ReadFrameTimer();

void DisplayCallback();
void ReshapeCallback(int width, int height);
void KeyboardCallback(unsigned char key, int x, int y);
void SpecialCallback(int key, int x, int y);
void IdleCallback();
