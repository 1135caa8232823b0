// Placeholder until the shader program lands.
#include "app/chessscene.h"

#include <GL/glew.h>

int CChessScene::SetupShaders() { return 0; }
int CChessScene::UseShader(unsigned int program) { glUseProgram(program); return 0; }
int CChessScene::StopShader() { glUseProgram(0); return 0; }
