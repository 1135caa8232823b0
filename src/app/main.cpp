// Process entry: the hub, the window and its context (app/glwindow), the GL defaults, the shader program
// and the scene, then the toolkit's main loop for good.
#include "app/callbacks.h"
#include "app/chessscene.h"
#include "app/gldefaults.h"
#include "app/glwindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <IL/il.h>

#include <cstdio>
#include <cstdlib>

static void PrintVersions()
{
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    scene->SetupShaders();
}

int main(int argc, char** argv)
{
    scene = new CChessScene();
    ilInit();

    const GLWindow window = OpenGLWindow(argc, argv, "Quillmoor", kWindowWidth, kWindowHeight);
    if (!window.Ready()) {
        std::fprintf(stderr, "Error: %s\n", window.GlewError().c_str());
        glutDestroyWindow(window.id);
        char temp = 0;
        if (std::scanf("%c", &temp) < 0) {
            // End of input: nothing to wait for.
        }
        std::exit(0);
    }
    std::printf("Status: Using GLEW %s\n", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));

    if (!HasShadowMapSupport()) {
        std::exit(1);
    }

    SetupGLDefaults();

    PrintVersions();
    if (scene->Init() != 0)
        std::printf("Shadow framebuffer is not complete: the shadows will be missing or wrong.\n");

    glutDisplayFunc(DisplayCallback);
    glutReshapeFunc(ReshapeCallback);
    glutKeyboardFunc(KeyboardCallback);
    glutSpecialFunc(SpecialCallback);
    glutIdleFunc(IdleCallback);
    StartFrameTimer();
    glutMainLoop();
    return 0;
}
