// The replay's state machine over the hub: plies begin, their plain moves start one after another as
// each glide ends, and a promoted pawn takes its new model when it arrives. Uses the hub's Update,
// StartMove, piece lists and models; owns nothing of the scene.
#include "viewer/replay.h"

#include "app/chessscene.h"
#include "chess/object3d.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// World units a ply's plain moves glide in all.
float GlideLength(const PlyPlan& ply)
{
    float length = 0.0f;
    for (const PlanStep& step : ply.steps) {
        float fromX = 0, fromZ = 0, toX = 0, toZ = 0;
        C3DObject::SquareToWorld(step.from.row + 1, static_cast<char>('a' + step.from.column), fromX, fromZ);
        C3DObject::SquareToWorld(step.to.row + 1, static_cast<char>('a' + step.to.column), toX, toZ);
        length += std::hypot(toX - fromX, toZ - fromZ);
    }
    return length;
}

}  // namespace

CReplay::CReplay(CChessScene& hub, const PgnGame& pgnGame, const std::vector<PlyPlan>& plyPlan)
    : scene(hub), game(pgnGame), plan(plyPlan), position(hub)
{
    GameReplaced(0);
}

void CReplay::GameReplaced(size_t target)
{
    GameGrew();
    GoTo(target);
}

void CReplay::GameGrew()
{
    moveTimes = MoveTimes(game);
    hasMoveTimes = ::HasMoveTimes(moveTimes);
}

void CReplay::StartRest()
{
    restTotal = kRestSeconds;
    if (clockPace && ply < moveTimes.size() && moveTimes[ply].seconds)
        restTotal = static_cast<float>(*moveTimes[ply].seconds);
    restLeft = restTotal;
}

void CReplay::SetClockPace(bool on)
{
    clockPace = on;
    if (!on)
        speed = std::min(speed, kMaxSpeed);
    if (!inProgress)
        StartRest();
}

std::optional<double> CReplay::RunningClock() const
{
    if (!clockPace || inProgress || ply >= moveTimes.size() || !moveTimes[ply].clockBefore)
        return std::nullopt;
    return std::max(0.0, *moveTimes[ply].clockBefore - static_cast<double>(restTotal - restLeft));
}

void CReplay::Update(float fps)
{
    if (paused && !stepping) {
        // The read-out keeps counting; nothing moves but what the mouse moved.
        scene.fps = fps;
        scene.UpdateCameraMatrices();
        return;
    }
    // The turn follows the replay's speed, but not a ply stepped to while paused.
    if (!paused)
        scene.camera->Update(fps / speed);
    scene.AnimatePieces(fps / (speed * pace));
    scene.fps = fps;
    if (inProgress && !Gliding()) {
        if (nextStep < plan[ply - 1].steps.size())
            StartNextStep();
        else
            FinishPly();
    }
    // A stepped ply holds still once its capture, if any, has shrunk away.
    if (stepping && !inProgress && !Shrinking())
        stepping = false;
    if (inProgress || paused || ply >= plan.size())
        return;
    restLeft -= speed / fps;
    if (restLeft <= 0.0f)
        BeginPly();
}

void CReplay::BeginPly()
{
    ++ply;
    inProgress = true;
    nextStep = 0;
    // Long or short, the ply's glides take kMoveSeconds; its capture shrinks at the same pace.
    pace = std::max(GlideLength(plan[ply - 1]), 0.001f) / kMoveSeconds;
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
    StartRest();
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

void CReplay::GoTo(size_t target)
{
    ply = std::min(target, plan.size());
    inProgress = false;
    stepping = false;
    StartRest();
    position.Show(game.FenAfter(ply));
}

void CReplay::TogglePause()
{
    paused = !paused;
    stepping = false;
}

void CReplay::Next()
{
    if (!inProgress && !paused && ply < plan.size()) {
        BeginPly();  // the rest is cut short
        return;
    }
    if (inProgress)
        GoTo(ply);
    if (paused && ply < plan.size()) {
        stepping = true;
        BeginPly();
    }
}

void CReplay::Back()
{
    GoTo(ply > 0 ? ply - 1 : 0);
}

void CReplay::Start()
{
    GoTo(0);
}

void CReplay::End()
{
    GoTo(plan.size());
}

void CReplay::Faster()
{
    speed = std::min(speed * 2.0f, clockPace ? kMaxClockSpeed : kMaxSpeed);
}

void CReplay::Slower()
{
    speed = std::max(speed / 2.0f, kMinSpeed);
}

bool CReplay::SetSpeed(float value)
{
    for (float reached = kMinSpeed; reached <= (clockPace ? kMaxClockSpeed : kMaxSpeed); reached *= 2.0f) {
        if (value == reached) {
            speed = value;
            return true;
        }
    }
    return false;
}

bool CReplay::Shrinking() const
{
    for (const std::list<C3DObject*>* pieces : {&scene.whitePieces, &scene.blackPieces})
        for (const C3DObject* piece : *pieces)
            if (piece->IsVisible() && piece->IsCapturing())
                return true;
    return false;
}

bool CReplay::Still() const
{
    return !inProgress && !Shrinking();
}

bool CReplay::Over() const
{
    return ply >= plan.size() && Still();
}

bool ParseSpeed(const std::string& text, float& speed, float fastest)
{
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{{"1/4", 0.25f},
                                                                                          {"0.25", 0.25f},
                                                                                          {"1/2", 0.5f},
                                                                                          {"0.5", 0.5f},
                                                                                          {"1", 1.0f},
                                                                                          {"2", 2.0f},
                                                                                          {"4", 4.0f},
                                                                                          {"8", 8.0f},
                                                                                          {"16", 16.0f},
                                                                                          {"32", 32.0f},
                                                                                          {"64", 64.0f}}) {
        if (text == name && value <= fastest) {
            speed = value;
            return true;
        }
    }
    return false;
}

double PlaySeconds(const std::vector<PlyPlan>& plan, float speed)
{
    return plan.size() * (CReplay::kRestSeconds + CReplay::kMoveSeconds) / speed;
}
