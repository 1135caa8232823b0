// Turns a game's coordinate moves into the replay's plain moves (start square, target square). Tracks
// the board only to spell what a plain move cannot say directly (castling, en passant, promotion).
#pragma once

#include "pgn/board.h"
#include "pgn/game.h"

#include <string>
#include <vector>

// One plain move: the piece on `from` goes to `to`, taking whatever stands there.
struct PlanStep {
    PgnSquare from;
    PgnSquare to;
    std::string Text() const;  // the game plan's spelling: "e2 e4"
};

// One ply as plain moves: castling is the king's move then the rook's; en passant is a hop onto the
// taken pawn's square, then on to the target.
struct PlyPlan {
    std::vector<PlanStep> steps;
    char promotion = 0;  // the FEN letter of the piece a pawn becomes ('Q', 'n'), or 0
};

// Plans every ply of the game, from its start position. The tracked board must come to pgn-extract's
// position after each ply. Returns false with a reason in `error`.
bool PlanGame(const PgnGame& game, std::vector<PlyPlan>& plan, std::string& error);

// "a queen", "a knight": the piece a promotion letter names, for messages.
const char* PieceName(char promotion);
