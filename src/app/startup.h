// The scene's start-up after the window and its context exist, one way for the program, the recorder, the
// bench and the tests: the GL defaults, the version lines, the shader program and the scene's Init, with
// the program's console lines.
#pragma once

class CChessScene;

struct SceneStartup {
    bool shadowsReady = false;   // false: the shadow framebuffer is not complete (the frames lack shadows)
    double shaderSeconds = 0.0;  // building the shader program
    double initSeconds = 0.0;    // game plan, models, textures, shadow resources
};

// Within an image decoder session (model/imagedecoder.h), has the decoder start on every texture of the
// content's models, so that they are decoded while the window, the context and the shader program are
// made. Needs no window: called before it exists, the decoder also forks from a smaller process.
void PrefetchSceneTextures();

// Needs a current GL context. Prints the OpenGL and shading-language versions, what the shader build and
// the texture loads report, and a line when the shadow framebuffer is not complete.
SceneStartup StartScene(CChessScene& scene);
