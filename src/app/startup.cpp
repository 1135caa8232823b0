/*
 * Starts the scene once a GL context is current: GL defaults first, then the version lines and the
 * shader build, then the scene's Init, with the last two each timed on the steady clock.
 * PrefetchSceneTextures stands apart and needs no context.
 */
#include "app/startup.h"

#include "app/chessscene.h"
#include "app/gldefaults.h"
#include "app/scenefacts.h"
#include "model/modelloader.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void PrintVersions(CChessScene& scene)
{
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    scene.SetupShaders();
}

}  // namespace

void PrefetchSceneTextures()
{
    // Each path is textureFolder, a slash, the texture name and ".png".
    for (const char* name : scenefacts::kTextureNames)
        C3DModel::PrefetchTexture((std::string(textureFolder) + "/" + name + ".png").c_str());
}

SceneStartup StartScene(CChessScene& scene)
{
    SceneStartup startup;
    SetupGLDefaults();
    Clock::time_point start = Clock::now();
    PrintVersions(scene);
    startup.shaderSeconds = SecondsSince(start);
    start = Clock::now();
    // Any non-zero result from Init is counted as an incomplete shadow framebuffer.
    startup.shadowsReady = scene.Init() == 0;
    startup.initSeconds = SecondsSince(start);
    if (!startup.shadowsReady)
        std::printf("Shadow framebuffer is not complete: the shadows will be missing or wrong.\n");
    return startup;
}
