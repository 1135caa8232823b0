// The GL half of the hub's Init: the scene's fixed GL defaults, the shadow map on texture unit 1, the
// framebuffer the shadow pass renders through, and the light's matrices. Owns the shadow texture and framebuffer.
#include "app/chessscene.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace {
// The light's frustum: square, and deep enough to hold the whole board (24 to 47 units from the light).
constexpr double kLightFieldOfView = 45.0;
constexpr double kLightAspect = 1.0;
constexpr double kLightNear = 20.0;
constexpr double kLightFar = 50.0;

void SetSceneDefaults()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_MULTISAMPLE);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
}

// Leaves unit 1 active with the new depth texture bound; a lookup returns the comparison, not a depth.
GLuint CreateShadowMap()
{
    GLuint texture = 0;
    glActiveTexture(GL_TEXTURE1);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return texture;
}

// Leaves the new framebuffer bound: depth only, so it has no colour buffer to draw or read.
GLuint CreateShadowFramebuffer(GLuint shadowMap)
{
    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, shadowMap, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    return framebuffer;
}
}

int CChessScene::SetupRendering()
{
    SetSceneDefaults();
    shadowTexture = CreateShadowMap();
    shadowFramebuffer = CreateShadowFramebuffer(shadowTexture);

    // An incomplete framebuffer is left bound with unit 1 active and the light matrices at identity;
    // the frames then draw without a shadow picture.
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
        return 1;

    // The shadow map stays bound on unit 1 for good; unit 0 carries the models' textures.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glActiveTexture(GL_TEXTURE0);

    // Both light matrices are composed on the modelview matrix and read back; every frame loads its own.
    glLoadIdentity();
    gluPerspective(kLightFieldOfView, kLightAspect, kLightNear, kLightFar);
    glGetFloatv(GL_MODELVIEW_MATRIX, lightProjection.Data());
    glLoadIdentity();
    gluLookAt(lightPosition.x, lightPosition.y, lightPosition.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glGetFloatv(GL_MODELVIEW_MATRIX, lightView.Data());
    return 0;
}
