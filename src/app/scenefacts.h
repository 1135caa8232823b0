// The scene's fixed facts, written once: the fourteen models in load order (ModelIndex, kModelFiles, from
// app/contentnames.h, which the build generates out of cmake/content.cmake, the one list of the model
// generator's output), the piece scale, the board's opacity, the light's position and its colours. Plain
// constants with no GL and no library to link, so the model generator, the tools and the tests read the
// same facts as the program.
#pragma once

#include "app/contentnames.h"

namespace scenefacts {

// Every piece is drawn at this scale; the board and the sky box at 1.
constexpr float kPieceScale = 1.2f;
// The board pass blends the board at this opacity over the mirror image (the shader's "alpha").
constexpr float kBoardAlpha = 0.6f;

// The fixed light in world units, a point light (w = 1): eye of the shadow map and position of light 0.
constexpr float kLightPosition[4] = {-25.0f, 20.0f, -15.0f, 1.0f};
// Light 0 as set once at start-up, for fixed-function drawing.
constexpr float kLightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
constexpr float kLightDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
constexpr float kLightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Light 0 in the lit passes, while the program is current: a dim ambient, an over-bright diffuse and specular.
constexpr float kLitPassAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr float kLitPassBright[4] = {2.0f, 2.0f, 2.0f, 1.0f};

}  // namespace scenefacts
