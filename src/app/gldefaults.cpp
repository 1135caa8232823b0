// Start-up GL defaults shared by every program that draws the scene. Light 0's position is set by each
// frame, not here.
#include "app/gldefaults.h"
#include "app/scenefacts.h"

#include <GL/glew.h>

void SetupGLDefaults()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, scenefacts::kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, scenefacts::kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, scenefacts::kLightSpecular);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}
