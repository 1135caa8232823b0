// Placeholder until the board setup lands: only the camera.
#include "app/chessscene.h"

int CChessScene::SetupBoard()
{
    camera = std::make_unique<CCamera>();
    camera->SetDistance(25);
    camera->SetPitch(30);
    camera->SetYawSpeed(10);
    return 0;
}
