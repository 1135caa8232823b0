// The shared start-up of a window and its GL context through freeglut and GLEW.
#include "app/glwindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

std::string GLWindow::GlewError() const
{
    return reinterpret_cast<const char*>(glewGetErrorString(glewStatus));
}

GLWindow OpenGLWindow(int& argc, char** argv, const char* title, int width, int height)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(width, height);
    GLWindow window;
    window.id = glutCreateWindow(title);
    window.glewStatus = glewInit();
    return window;
}

bool HasShadowMapSupport()
{
    return GLEW_ARB_depth_texture && GLEW_ARB_shadow;
}
