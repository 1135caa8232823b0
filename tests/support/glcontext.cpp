// The tests' context through the program's own start-up (app/glwindow).
#include "support/glcontext.h"

#include "app/glwindow.h"

#include <GL/glew.h>
#include <IL/il.h>

#include <cstdio>
#include <cstdlib>

int EnsureGLContext(int width, int height)
{
    // The window id is kept across calls, so the size given on the first call wins and later sizes
    // are ignored.
    static int window = 0;
    if (window != 0)
        return window;
    int argc = 1;
    char name[] = "quillmoor_tests";
    char* argv[] = {name, nullptr};
    // DevIL is initialised before the window opens. A failed GLEW set-up aborts the test process
    // after printing GLEW's message.
    ilInit();
    const GLWindow opened = OpenGLWindow(argc, argv, "quillmoor test", width, height);
    if (!opened.Ready()) {
        std::fprintf(stderr, "test context: glewInit failed: %s\n", opened.GlewError().c_str());
        std::abort();
    }
    window = opened.id;
    glViewport(0, 0, width, height);
    return window;
}

std::vector<unsigned char> ReadPixels(int x, int y, int width, int height, PixelFormat format)
{
    const size_t channels = format == PixelFormat::Rgba ? 4 : 3;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * channels);
    glReadBuffer(GL_BACK);
    // Alignment 1 keeps rows unpadded. With the default of 4, an RGB row 5 pixels wide (15 bytes)
    // would take 16 and overrun a buffer sized at 15 bytes a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, format == PixelFormat::Rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                 pixels.data());
    return pixels;
}

std::vector<unsigned char> ReadFramePixels(int width, int height)
{
    return ReadPixels(0, 0, width, height);
}
