// The window and its GL context, made one way for the program, the recorder, the contact sheet, the bench
// and the tests: GLUT's window with a double-buffered RGBA, depth and stencil framebuffer, then GLEW.
// Owns nothing after the call: the window lives until the process ends (or the caller destroys it).
#pragma once

#include <string>

struct GLWindow {
    int id = 0;               // GLUT's window id
    unsigned glewStatus = 0;  // GLEW_OK (0) when GLEW could start, otherwise its error code
    bool Ready() const { return glewStatus == 0; }
    std::string GlewError() const;  // GLEW's own words for glewStatus
};

// glutInit with the caller's arguments (GLUT takes its own out of them), the window at width x height with
// `title`, its context current, and glewInit. Prints nothing: each caller reports in its own words.
GLWindow OpenGLWindow(int& argc, char** argv, const char* title, int width, int height);
// The shadow map needs depth textures with comparison. Needs a context, after GLEW.
bool HasShadowMapSupport();
