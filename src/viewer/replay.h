// The viewer's replay of one game: which ply the board has reached, pause, single steps, jumps and the
// playback speed. Drives the hub (its Update animates, its StartMove starts each plain move); a jump
// sets the position from the game model at once instead of running the film backwards.
#pragma once

#include "pgn/game.h"
#include "pgn/planwriter.h"
#include "viewer/boardposition.h"

#include <cstddef>
#include <vector>

class CChessScene;

class CReplay {
public:
    // The scene must be initialised; the game legal and planned. Shows the game's start position.
    CReplay(CChessScene& scene, const PgnGame& game, const std::vector<PlyPlan>& plan);

    // One frame at the measured frame rate. While paused only the camera matrices are rebuilt (the
    // mouse may have moved it); otherwise the hub animates at fps / speed and the next plain move
    // starts in the frame in which the previous glide ends.
    void Update(float fps);

    void TogglePause();
    // The next ply: finishes the one in progress at once, and while paused plays the next one and
    // pauses again after it.
    void Next();
    void Back();   // the position one ply before the last one started, at once
    void Start();  // the start position, at once
    void End();    // the final position, at once
    void Faster();
    void Slower();

    // Plies started so far: the last one may still be in progress. The board is heading for
    // game.FenAfter(Ply()).
    size_t Ply() const { return ply; }
    std::string Fen() const { return game.FenAfter(ply); }
    bool Paused() const { return paused; }
    float Speed() const { return speed; }
    // The final position is reached and nothing glides or shrinks any more.
    bool Over() const;
    const PgnGame& Game() const { return game; }

private:
    void JumpTo(size_t target);
    void BeginPly();
    void StartNextStep();
    void FinishPly();
    bool Gliding() const;

    CChessScene& scene;
    const PgnGame& game;
    const std::vector<PlyPlan>& plan;
    CBoardPosition position;
    size_t ply = 0;
    bool inProgress = false;  // the ply `ply` has started and its plain moves are not all done
    size_t nextStep = 0;      // its next plain move
    bool paused = false;
    bool stepping = false;    // paused, but one ply plays
    float speed = 1.0f;
};
