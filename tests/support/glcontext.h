// A real OpenGL context for tests: one hidden-by-nobody GLUT window per test process, on the X display
// the test command provides (Xvfb with Mesa when there is no desktop). GLEW and DevIL are initialised.
// Also the one way the tests read back what was drawn in it.
#pragma once

#include "app/chessscene.h"

#include <vector>

// Creates the window and context on first use; later calls do nothing. Returns the GLUT window id.
int EnsureGLContext(int width = kWindowWidth, int height = kWindowHeight);

enum class PixelFormat { Rgb, Rgba };

// The window's back buffer in the rectangle, one byte a channel, rows from the bottom as GL numbers
// them and packed without padding.
std::vector<unsigned char> ReadPixels(int x, int y, int width, int height, PixelFormat format = PixelFormat::Rgb);
// The frame of that size from the bottom-left corner, RGB.
std::vector<unsigned char> ReadFramePixels(int width = kWindowWidth, int height = kWindowHeight);
