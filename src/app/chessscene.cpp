// The hub's own small operations: construction, the game plan file, drawing all pieces,
// reshape, the camera matrices, the two keys and whether the playback is over.
#include "app/chessscene.h"
#include "app/scenefacts.h"

#include "chess/object3d.h"
#include "model/modelloader.h"
#include "platform/inputfile.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

const CVector3 lightPosition(scenefacts::kLightPosition[0], scenefacts::kLightPosition[1],
                             scenefacts::kLightPosition[2]);

namespace {
constexpr unsigned char kKeyEscape = 27;
constexpr int kWindowedX = 50;
constexpr int kWindowedY = 50;
}

CChessScene::CChessScene() = default;

CChessScene::~CChessScene()
{
    if (gamePlan)
        std::fclose(gamePlan);
}

int CChessScene::Init()
{
    OpenGamePlan();
    SetupBoard();
    return SetupRendering();
}

int CChessScene::OpenGamePlan()
{
    // A plan that is not a regular file (a FIFO would block the open before the window shows) is no plan.
    std::string instead;
    gamePlan = OpenInputStream("gameplan.txt", kInputFileLimit, instead);
    if (!gamePlan && !instead.empty())
        std::printf("%s: the pieces stay where they stand.\n", instead.c_str());
    if (gamePlan)
        std::setvbuf(gamePlan, gamePlanBuffer, _IOFBF, sizeof gamePlanBuffer);
    return 0;
}

int CChessScene::DrawPieces(int flags)
{
    if (flags & DRAW_WITH_BOARD)
        board->Draw(flags);
    for (C3DObject* piece : whitePieces)
        piece->Draw(flags);
    for (C3DObject* piece : blackPieces)
        piece->Draw(flags);
    return 0;
}

int CChessScene::Reshape(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    UpdateCameraMatrices();
    return 0;
}

int CChessScene::UpdateCameraMatrices()
{
    // A zero height (a minimised window) has no aspect: keep the last one.
    if (windowHeight > 0)
        aspect = static_cast<double>(windowWidth) / static_cast<double>(windowHeight);

    // Both matrices are composed on the modelview stack and read back; the stack is left as found.
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(45.0, aspect, 1.0, 150.0);
    glGetFloatv(GL_MODELVIEW_MATRIX, cameraProjection.Data());
    glLoadIdentity();
    if (camera)
        camera->Apply();
    glGetFloatv(GL_MODELVIEW_MATRIX, cameraView.Data());
    glPopMatrix();
    return 0;
}

int CChessScene::OnSpecialKey(int key, int, int)
{
    if (key != GLUT_KEY_F2)
        return 0;
    if (fullScreen) {
        glutReshapeWindow(kWindowWidth, kWindowHeight);
        glutPositionWindow(kWindowedX, kWindowedY);
        fullScreen = false;
    } else {
        glutFullScreen();
        fullScreen = true;
    }
    return 0;
}

int CChessScene::OnKey(unsigned char key, int, int)
{
    if (key == kKeyEscape)
        std::exit(0);
    return 0;
}

bool CChessScene::IsPlaybackOver() const
{
    if (gamePlan && !std::feof(gamePlan) && !std::ferror(gamePlan))
        return false;
    for (const std::list<C3DObject*>* pieces : {&whitePieces, &blackPieces})
        for (const C3DObject* piece : *pieces)
            if (piece->IsVisible() && (piece->IsMoving() || piece->IsCapturing()))
                return false;
    return true;
}
