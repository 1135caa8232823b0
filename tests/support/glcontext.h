// A real OpenGL context for tests: one hidden-by-nobody GLUT window per test process, on the X display
// the test command provides (Xvfb with Mesa when there is no desktop). GLEW and DevIL are initialised.
#pragma once

// Creates the window and context on first use; later calls do nothing. Returns the GLUT window id.
int EnsureGLContext(int width = 1024, int height = 768);
