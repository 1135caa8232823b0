// The fixed-function defaults set once at start-up, before the scene is initialised: light 0's colours,
// the depth test, colour material and back-face culling. Used by the program and by the recorder tool.
#pragma once

// Needs a current GL context.
void SetupGLDefaults();
