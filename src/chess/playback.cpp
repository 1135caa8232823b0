// Placeholder until game-plan playback lands: turns the camera.
#include "app/chessscene.h"

int CChessScene::Update(float frameRate)
{
    fps = frameRate;
    camera->Update(frameRate);
    UpdateCameraMatrices();
    return 0;
}
