// Reading shader source files into GL shader objects. The hub's program build (SetupShaders) uses these;
// they own nothing beyond the buffer they hand back.
#pragma once

#include <cstdio>

// The whole text of an open stream, zero-terminated, echoed on standard output with a newline.
// The caller frees the buffer with delete[]. A stream whose size cannot be told reads as empty text.
char* ReadTextFile(FILE* file);

// A new, uncompiled shader object of `type` (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) whose source is
// the file's text. A file that cannot be opened prints one line naming it and leaves the shader without
// source, so its compile (and the program's link) fails and the build goes on.
unsigned int LoadShaderFromFile(const char* path, unsigned int type);
