// The viewer's replay of one game: which ply the board has reached, pause, single steps, jumps and the
// playback speed. Drives the hub (its AnimatePieces moves the pieces, its StartMove starts each plain
// move, its camera turns with the replay); a jump sets the position from the game model at once instead
// of running the film backwards. At speed 1 each ply glides (and takes) in about kMoveSeconds whatever
// its length, then the position rests kRestSeconds before the next one.
#pragma once

#include "pgn/game.h"
#include "pgn/movetimes.h"
#include "pgn/planwriter.h"
#include "viewer/boardposition.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CChessScene;

class CReplay {
public:
    static constexpr float kMoveSeconds = 1.0f;
    static constexpr float kRestSeconds = 1.0f;
    static constexpr float kMinSpeed = 0.25f;
    static constexpr float kMaxSpeed = 16.0f;
    // In the game's own time a long game wants more.
    static constexpr float kMaxClockSpeed = 64.0f;

    // The scene must be initialised; the game legal and planned. Shows the game's start position.
    CReplay(CChessScene& scene, const PgnGame& game, const std::vector<PlyPlan>& plan);

    // One frame at the measured frame rate. While paused only the camera matrices are rebuilt (the
    // mouse may have moved it), and a ply stepped to with Next plays without turning the camera;
    // otherwise the camera turns at fps / speed, the pieces move at the ply's pace, the next plain
    // move starts in the frame in which the previous glide ends and the next ply after the rest.
    void Update(float fps);

    void TogglePause();
    // The next ply: finishes the one in progress at once, or begins the next one at once during the
    // rest; while paused it plays the next one and pauses again after it.
    void Next();
    void Back();   // the position one ply before the last one started, at once
    void Start();  // the start position, at once
    void End();    // the final position, at once
    // The position after the first `target` plies (clamped to the last), at once; also after the game
    // or its plan were replaced in place.
    void GoTo(size_t target);
    void Faster();
    void Slower();
    // One of the speeds Faster and Slower reach (a power of two from 1/4 to 16, to kMaxClockSpeed in the
    // game's own time); false, changing nothing, for any other value.
    bool SetSpeed(float value);

    // The game's own time (K): the position waits before each move as long as its player took over it,
    // from the file's [%emt] or [%clk] (see pgn/movetimes); a move whose time is unknown waits the
    // default rest. The speed scales it, up to kMaxClockSpeed; back in the default pace it comes down to
    // kMaxSpeed at most.
    void SetClockPace(bool on);
    bool ClockPace() const { return clockPace; }
    // Whether the game tells any move's time at all.
    bool HasMoveTimes() const { return hasMoveTimes; }
    // In the game's own time while the position waits for a move whose mover's clock is known: that clock
    // as it runs down, in seconds.
    std::optional<double> RunningClock() const;
    // The game or its plan were replaced in place: its move times are read again and the board shows the
    // position after `target` plies.
    void GameReplaced(size_t target);
    // The game and its plan grew at their end in place (a game followed as it is played): the move times
    // are read again; the board, a ply under way and the rest before the next stay as they are, so the
    // replay goes on into the new plies.
    void GameGrew();

    // Plies started so far: the last one may still be in progress. The board is heading for
    // game.FenAfter(Ply()).
    size_t Ply() const { return ply; }
    std::string Fen() const { return game.FenAfter(ply); }
    bool Paused() const { return paused; }
    float Speed() const { return speed; }
    // No ply is under way and no taken piece is still shrinking: the board shows Fen().
    bool Still() const;
    // The final position is reached and nothing glides or shrinks any more.
    bool Over() const;
    const PgnGame& Game() const { return game; }

private:
    // Starts the wait before the ply `next`: its player's time in the game's own time, else the rest.
    void StartRest();
    void BeginPly();
    void StartNextStep();
    void FinishPly();
    bool Gliding() const;
    bool Shrinking() const;  // a taken piece is still shrinking away

    CChessScene& scene;
    const PgnGame& game;
    const std::vector<PlyPlan>& plan;
    CBoardPosition position;
    size_t ply = 0;
    bool inProgress = false;  // the ply `ply` has started and its plain moves are not all done
    size_t nextStep = 0;      // its next plain move
    bool paused = false;
    bool stepping = false;  // paused, but one ply plays (and its capture shrinks)
    float speed = 1.0f;
    float pace = 1.0f;               // the hub's seconds per replay second, set for each ply by its length
    float restLeft = kRestSeconds;   // replay seconds before the next ply begins
    float restTotal = kRestSeconds;  // that rest's whole length
    bool clockPace = false;
    bool hasMoveTimes = false;
    std::vector<PgnMoveTime> moveTimes;  // per ply of the game
};

// The replay's speeds as --speed writes them: "1/4" or "0.25", "1/2" or "0.5", "1", "2", "4", "8", "16",
// and "32" and "64" when the fastest allowed is kMaxClockSpeed.
bool ParseSpeed(const std::string& text, float& speed, float fastest = CReplay::kMaxSpeed);
// Replay seconds from the start position to the final one at that speed, every rest included, for a
// progress estimate (the frames' rounding and the last capture's shrink left out).
double PlaySeconds(const std::vector<PlyPlan>& plan, float speed);
