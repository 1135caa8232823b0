// The replay's state machine over the hub: plies begin, their plain moves start one after another as
// each glide ends, and a promoted pawn takes its new model when it arrives. Uses the hub's Update,
// StartMove, piece lists and models; owns nothing of the scene.
#include "viewer/replay.h"

#include "app/chessscene.h"
#include "chess/object3d.h"

#include <algorithm>
#include <initializer_list>

namespace {
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 16.0f;
}

CReplay::CReplay(CChessScene& hub, const PgnGame& pgnGame, const std::vector<PlyPlan>& plyPlan)
    : scene(hub), game(pgnGame), plan(plyPlan), position(hub)
{
    JumpTo(0);
}

void CReplay::Update(float fps)
{
    if (paused && !stepping) {
        // The read-out keeps counting; nothing moves but what the mouse moved.
        scene.fps = fps;
        scene.UpdateCameraMatrices();
        return;
    }
    scene.Update(fps / speed);
    scene.fps = fps;
    if (inProgress && !Gliding()) {
        if (nextStep < plan[ply - 1].steps.size())
            StartNextStep();
        else
            FinishPly();
    }
    if (!inProgress && !paused && ply < plan.size())
        BeginPly();
}

void CReplay::BeginPly()
{
    ++ply;
    inProgress = true;
    nextStep = 0;
    StartNextStep();
}

// The ply's next plain move, as a game-plan line would start it; its glide begins with the next frame.
void CReplay::StartNextStep()
{
    const PlanStep& step = plan[ply - 1].steps[nextStep++];
    scene.StartMove(step.from.row + 1, static_cast<char>('a' + step.from.column), step.to.row + 1,
                    static_cast<char>('a' + step.to.column));
    // A move that found no mover takes nothing: the hub would otherwise keep a target without a mover
    // while the next step glides.
    if (!scene.movingPiece)
        scene.capturedPiece = nullptr;
}

void CReplay::FinishPly()
{
    inProgress = false;
    stepping = false;
    const PlyPlan& done = plan[ply - 1];
    if (!done.promotion)
        return;
    // The pawn has reached the last row: from now on it is the piece it became.
    const PlanStep& last = done.steps.back();
    for (const std::list<C3DObject*>* pieces : {&scene.whitePieces, &scene.blackPieces})
        for (C3DObject* piece : *pieces)
            if (!piece->IsCapturing() && piece->IsAt(last.to.row + 1, static_cast<char>('a' + last.to.column)))
                piece->SetModel(scene.PieceModel(done.promotion));
}

bool CReplay::Gliding() const
{
    for (const std::list<C3DObject*>* pieces : {&scene.whitePieces, &scene.blackPieces})
        for (const C3DObject* piece : *pieces)
            if (piece->IsVisible() && piece->IsMoving() && !piece->IsCapturing())
                return true;
    return false;
}

void CReplay::JumpTo(size_t target)
{
    ply = std::min(target, plan.size());
    inProgress = false;
    stepping = false;
    position.Show(game.FenAfter(ply));
}

void CReplay::TogglePause()
{
    paused = !paused;
    stepping = false;
}

void CReplay::Next()
{
    if (inProgress)
        JumpTo(ply);
    if (paused && ply < plan.size()) {
        stepping = true;
        BeginPly();
    }
}

void CReplay::Back()
{
    JumpTo(ply > 0 ? ply - 1 : 0);
}

void CReplay::Start()
{
    JumpTo(0);
}

void CReplay::End()
{
    JumpTo(plan.size());
}

void CReplay::Faster()
{
    speed = std::min(speed * 2.0f, kMaxSpeed);
}

void CReplay::Slower()
{
    speed = std::max(speed / 2.0f, kMinSpeed);
}

bool CReplay::Over() const
{
    if (ply < plan.size() || inProgress)
        return false;
    for (const std::list<C3DObject*>* pieces : {&scene.whitePieces, &scene.blackPieces})
        for (const C3DObject* piece : *pieces)
            if (piece->IsVisible() && piece->IsCapturing())
                return false;
    return true;
}
