// One move of a game plan as the file spells it: the start square, white space, the target square
// ("e2 e4"). Read by the hub's playback and by the recorder's estimate of a replay's length.
#pragma once

#include <cstdio>

struct PlanMove {
    char fromColumn = 0;
    int fromRow = 0;
    char toColumn = 0;
    int toRow = 0;

    // Both squares on the board: a move off it would glide for ever (a row of -2147483648 lies a world
    // away), so the replay passes over it.
    bool IsOnBoard() const;
};

// One attempt at the next move with the formatted input's own rules, which decide what the format
// accepts: a separator between two moves fails the attempt at the next letter, which stays unread for the
// next attempt. Returns 4 for a whole move, EOF at the end of the plan, otherwise how many fields it read.
int ReadPlanMove(std::FILE* plan, PlanMove& move);
