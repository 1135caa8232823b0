// Placeholder until the render setup lands: only the modelview matrix mode the hub relies on.
#include "app/chessscene.h"

#include <GL/glew.h>

int CChessScene::SetupRendering()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    return 0;
}
