// The time each move of a game took, as the file tells it: the [%emt] of the move, or the difference of
// the mover's [%clk] before and after it, with what the TimeControl tag adds (an increment per move, a
// new period's time when a control is reached). Plain functions over the game model.
#pragma once

#include "pgn/game.h"

#include <optional>
#include <string>
#include <vector>

// A TimeControl tag's periods: "40/7200:3600" (40 moves in two hours, then an hour for the rest),
// "5400+30" (90 minutes and 30 seconds a move), "300+2", "40/5400+30:1800+30".
struct PgnTimeControl {
    struct Period {
        int moves = 0;  // the moves it is for; 0 for the rest of the game
        double seconds = 0.0;
        double increment = 0.0;  // added after each move played in it
    };
    std::vector<Period> periods;

    // False (and no periods) for "?", "-", an empty tag, the sandglass form "*180" and anything not
    // read: the clocks then stand on their own.
    bool Parse(const std::string& tag);
    // The clock at the start of the game.
    double StartSeconds() const { return periods.empty() ? 0.0 : periods.front().seconds; }
    // What the clock gains after the player's `move`th move (from 1): its increment, and the next
    // period's time when that move completes a period.
    double AddedAfter(int move) const;
};

// What the file tells of a ply's time; each is none where it does not tell.
struct PgnMoveTime {
    std::optional<double> seconds;      // the time its mover spent on it
    std::optional<double> clockBefore;  // the mover's clock when the move was to be made
};

// Per ply of the line, its time.
std::vector<PgnMoveTime> MoveTimes(const PgnGame& line);

// Whether any of a line's move times is known.
bool HasMoveTimes(const std::vector<PgnMoveTime>& times);
