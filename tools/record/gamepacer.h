// quillmoor-record's pace through a PGN game: the stretch it records (--from, --to) and how the replay
// moves through it, one recorded frame at a time. A still second on the stretch's first position, then
// the replay's own pace (the viewer's, or the game's own time with --clock) or the same time for every
// move (--move-seconds), until the stretch's last position stands still; the hold after it is the
// caller's. Drives the viewer through the window callbacks' AdvanceFrame, as the program's frame loop does.
#pragma once

#include "pgn/game.h"
#include "pgn/planwriter.h"

#include <cstddef>
#include <string>
#include <vector>

class CChessScene;
class CReplay;

// The plies a recording shows: it starts in the position after firstPly plies and ends in the one after
// lastPly.
struct GameStretch {
    size_t firstPly = 0;
    size_t lastPly = 0;
};

// The stretch --from and --to name ("12" is White's 12th move, "12..." Black's; "" the game's start or
// end). False, with the reason, when the game has no such move or the stretch holds no move.
bool FindStretch(const PgnGame& game, const std::string& from, const std::string& to, GameStretch& stretch,
                 std::string& error);

// "12. Nf3 to 15. Qb3": the stretch's first and last moves.
std::string StretchText(const PgnGame& game, const GameStretch& stretch);

class CGamePacer {
public:
    static constexpr double kStillSeconds = 1.0;

    // Shows the stretch's first position at once. moveSeconds 0 keeps the replay's own pace; otherwise
    // the replay is stepped, a ply at the start of each move's share of frames, and should run at
    // StepSpeed(moveSeconds). The replay's updates: updatesPerFrame a frame, at fps frames a second.
    CGamePacer(CChessScene& hub, CReplay& gameReplay, const GameStretch& gameStretch, double moveSeconds, int fps,
               int updatesPerFrame);

    // The replay's speed with a time per move: the slowest of 1, 2, 4, 8 and 16 at which a move glides
    // in half of it or less, so that a capture, too, is over before the next move starts.
    static float StepSpeed(double moveSeconds);

    // One recorded frame's worth of replay; nothing once the stretch has ended.
    void Advance();
    // The stretch's last position is reached and nothing moves any more.
    bool Ended() const { return ended; }
    // The frames up to the end of the stretch: exact with a time per move, else an estimate from the
    // replay's pace (and the game's move times with --clock) for the progress bar.
    long EstimateFrames(const std::vector<PlyPlan>& plan) const;

private:
    void AdvanceStepped(long frameOfPlies);
    void AdvanceOwnPace(bool first);
    void Update();

    CChessScene& scene;
    CReplay& replay;
    GameStretch stretch;
    int fps;
    int updates;
    long stillFrames;
    long plyFrames;  // with a time per move, the frames of each ply; 0 at the replay's own pace
    long frame = 0;
    bool ended = false;
};
