// Game-plan playback and the frame update: turns the camera, animates the pieces, reads one move when
// nothing glides and starts captures; the viewer animates the pieces alone and turns the camera itself.
// Uses the hub's camera, lists and open game plan; owns nothing.
#include "app/chessscene.h"

#include "chess/object3d.h"
#include "chess/planmove.h"

namespace {

// A captured piece starts shrinking once the mover is nearer than this.
constexpr float kCaptureDistance = 4.0f;

// One frame's animation of a list; true when any of its pieces glided or arrived.
bool AnimateAll(const std::list<C3DObject*>& pieces, float fps)
{
    bool moved = false;
    for (C3DObject* piece : pieces)
        if (piece->Animate(fps) == 1)
            moved = true;
    return moved;
}

}  // namespace

int CChessScene::Update(float frameRate)
{
    camera->Update(frameRate);
    return AnimatePieces(frameRate);
}

int CChessScene::AnimatePieces(float frameRate)
{
    bool moved = false;
    fps = frameRate;
    UpdateCameraMatrices();
    if (AnimateAll(whitePieces, frameRate))
        moved = true;
    if (AnimateAll(blackPieces, frameRate))
        moved = true;

    // A move is read only when nothing glides; the capture test runs only while something does.
    if (!moved && gamePlan)
        ReadMove();
    else if (moved && capturedPiece)
        TestCapture();
    return 0;
}

int CChessScene::ReadMove()
{
    movingPiece = nullptr;
    capturedPiece = nullptr;

    // One attempt per frame; a move off the board is passed over, so later moves are still read.
    PlanMove move;
    if (ReadPlanMove(gamePlan, move) != 4 || !move.IsOnBoard())
        return 0;
    return StartMove(move.fromRow, move.fromColumn, move.toRow, move.toColumn);
}

int CChessScene::StartMove(int RowIndexStart, char ColumCharStart, int RowIndexStop, char ColumCharStop)
{
    movingPiece = nullptr;
    capturedPiece = nullptr;
    // The last match wins, white list first. A piece already shrinking away has been taken: it is
    // neither the mover nor the target of a later move, even before it vanishes.
    for (const std::list<C3DObject*>* pieces : {&whitePieces, &blackPieces}) {
        for (auto chessit = pieces->begin(); chessit != pieces->end(); ++chessit) {
            C3DObject* piece = *chessit;
            if (piece->IsCapturing())
                continue;
            if (piece->IsAt(RowIndexStart, ColumCharStart))
                movingPiece = piece;
            if (piece->IsAt(RowIndexStop, ColumCharStop))
                capturedPiece = piece;
        }
    }

    if (movingPiece)
        movingPiece->MoveTo(RowIndexStop, ColumCharStop);
    if (!capturedPiece)
        movingPiece = nullptr;
    return 0;
}

int CChessScene::TestCapture()
{
    const float distance = Length(movingPiece->GetPosition() - capturedPiece->GetPosition());
    if (distance < kCaptureDistance) {
        capturedPiece->StartCapture();
        capturedPiece = nullptr;
        movingPiece = nullptr;
    }
    return 0;
}
