#include "support/glcontext.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <IL/il.h>

#include <cstdio>
#include <cstdlib>

int EnsureGLContext(int width, int height)
{
    static int window = 0;
    if (window != 0)
        return window;
    int argc = 1;
    char name[] = "quillmoor_tests";
    char* argv[] = {name, nullptr};
    ilInit();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(width, height);
    window = glutCreateWindow("quillmoor test");
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "test context: glewInit failed\n");
        std::abort();
    }
    glViewport(0, 0, width, height);
    return window;
}
