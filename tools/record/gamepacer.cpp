// The recorder's stretch and pace: a still start, the replay at its own pace or stepped a ply at a time
// at fixed frames, and an end once the last position of the stretch stands still.
#include "gamepacer.h"

#include "app/callbacks.h"
#include "app/chessscene.h"
#include "pgn/movetimes.h"
#include "viewer/moveentry.h"
#include "viewer/replay.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The ply a move number leads to, for --from (the position before the move) or --to (after it).
bool FindMove(const PgnGame& game, const char* option, const std::string& move, size_t& plyAfter,
              std::string& error)
{
    const std::optional<size_t> after = PlyAfterMove(game, move);
    if (!after) {
        error =
            std::string(option) + " " + move + ": the game has no such move (12 is White's 12th, 12... Black's)";
        return false;
    }
    plyAfter = *after;
    return true;
}

}  // namespace

bool FindStretch(const PgnGame& game, const std::string& from, const std::string& to, GameStretch& stretch,
                 std::string& error)
{
    stretch.firstPly = 0;
    stretch.lastPly = game.plies.size();
    if (!from.empty()) {
        if (!FindMove(game, "--from", from, stretch.firstPly, error))
            return false;
        --stretch.firstPly;
    }
    if (!to.empty() && !FindMove(game, "--to", to, stretch.lastPly, error))
        return false;
    if (stretch.lastPly <= stretch.firstPly) {
        error = "--to " + to + " comes before --from " + from + ": no move to record";
        return false;
    }
    return true;
}

CGamePacer::CGamePacer(CChessScene& hub, CReplay& gameReplay, const GameStretch& gameStretch, double moveSeconds,
                       int framesPerSecond, int updatesPerFrame)
    : scene(hub), replay(gameReplay), stretch(gameStretch), fps(framesPerSecond), updates(updatesPerFrame),
      stillFrames(std::lround(kStillSeconds * framesPerSecond)),
      plyFrames(moveSeconds > 0.0 ? std::max(1L, std::lround(moveSeconds * framesPerSecond)) : 0)
{
    replay.GoTo(stretch.firstPly);
    // The scene's first frame is lit from where the last frame left the light; drawn once here and not
    // recorded, the still second's frames are all alike.
    scene.UpdateCameraMatrices();
    DrawFrame();
    // Stepped, the replay waits after each ply until the next one's frames begin.
    if (plyFrames > 0 && !replay.Paused())
        replay.TogglePause();
}

float CGamePacer::StepSpeed(double moveSeconds)
{
    float speed = 1.0f;
    while (speed < CReplay::kMaxSpeed && CReplay::kMoveSeconds / speed > moveSeconds / 2.0)
        speed *= 2.0f;
    return speed;
}

void CGamePacer::Advance()
{
    const long now = frame++;
    if (ended || now < stillFrames) {
        // Still, but in the camera's set view from the first frame on.
        scene.fps = static_cast<float>(fps);
        scene.UpdateCameraMatrices();
        return;
    }
    if (now == stillFrames && replay.Ply() >= stretch.lastPly) {
        ended = true;  // a game without moves: its start position is all there is
        return;
    }
    if (plyFrames > 0)
        AdvanceStepped(now - stillFrames);
    else
        AdvanceOwnPace(now == stillFrames);
}

void CGamePacer::AdvanceStepped(long frameOfPlies)
{
    if (frameOfPlies % plyFrames == 0)
        replay.Next();
    for (int update = 0; update < updates; ++update) {
        // A paused replay leaves the camera be; --turn turns it all the same.
        scene.camera->Update(static_cast<float>(fps * updates));
        Update();
    }
    const long plies = static_cast<long>(stretch.lastPly - stretch.firstPly);
    ended = frameOfPlies + 1 >= plies * plyFrames;
}

void CGamePacer::AdvanceOwnPace(bool first)
{
    // After the still second the first move starts at once, whatever rest its position would have had.
    if (first)
        replay.Next();
    for (int update = 0; update < updates && !ended; ++update) {
        Update();
        // A move without time (the game's own time) may begin in the update in which the last one ended.
        if (replay.Ply() > stretch.lastPly)
            replay.GoTo(stretch.lastPly);
        ended = replay.Ply() >= stretch.lastPly && replay.Still();
    }
}

void CGamePacer::Update()
{
    AdvanceFrame(static_cast<float>(fps * updates));
}

long CGamePacer::EstimateFrames(const std::vector<PlyPlan>& plan) const
{
    const double speed = replay.Speed();
    const long plies = static_cast<long>(stretch.lastPly - stretch.firstPly);
    if (plyFrames > 0)
        return stillFrames + plies * plyFrames;
    const std::vector<PgnMoveTime> times = MoveTimes(replay.Game());
    const double updateRate = static_cast<double>(fps) * updates;
    double seconds = 0.0;
    for (size_t ply = stretch.firstPly; ply < stretch.lastPly; ++ply) {
        // Each plain move costs an update of its own; the rest before the first move is cut short.
        seconds += CReplay::kMoveSeconds / speed + static_cast<double>(plan[ply].steps.size()) / updateRate;
        if (ply == stretch.firstPly)
            continue;
        const bool timed = replay.ClockPace() && ply < times.size() && times[ply].seconds;
        seconds += (timed ? *times[ply].seconds : CReplay::kRestSeconds) / speed;
    }
    return stillFrames + static_cast<long>(std::ceil(seconds * fps));
}

std::string StretchText(const PgnGame& game, const GameStretch& stretch)
{
    const auto move = [&game](size_t ply) { return game.MoveNumber(ply) + game.plies[ply].san; };
    return move(stretch.firstPly) + " to " + move(stretch.lastPly - 1);
}
