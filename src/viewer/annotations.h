// What the viewer shows of an annotated game beside the board: the players' clocks as the file gives
// them, an engine's evaluation as a figure and as the share of the evaluation bar, and the comment of the
// move shown. Read from the game model; no drawing.
#pragma once

#include "pgn/game.h"

#include <cstddef>
#include <optional>
#include <string>

struct PlayerClocks {
    std::optional<double> white;  // seconds left after White's last move so far; none without [%clk]
    std::optional<double> black;
};

// The clocks after the line's first `ply` plies: each player's time left after their last move up to
// there that carries a clock.
PlayerClocks ClocksAfter(const PgnGame& line, size_t ply);

// "+1.23", "-0.50", "0.00", "#4", "#-3": an evaluation as engines print it, from White's view.
std::string EvalText(const PgnEval& eval);
// The share of the evaluation bar that is White's, 0 to 1: a half when level, nearly all at +5, all
// for a mate by White.
float EvalWhiteShare(const PgnEval& eval);

// The comment to show with the position after `ply` plies: the last move's comment, or at the start the
// comment before the first move; "" when there is none.
std::string CommentAfter(const PgnGame& line, size_t ply);
