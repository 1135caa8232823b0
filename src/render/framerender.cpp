// Placeholder until frame rendering lands: clears the window.
#include "app/chessscene.h"

#include <GL/glew.h>

int CChessScene::Render()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFinish();
    return 0;
}
