// Squares the frame tints on the board's top face, under the pieces: the last move's start and target
// squares, a king in check, a mated king. Plain data with no GL: the viewer makes them, the frame draws them.
#pragma once

enum class SquareTint {
    LastMove,  // a translucent yellow-green, readable on light and dark squares
    Check,     // red
    Mate,      // a darker red
};

struct SquareMark {
    int row = 1;        // 1 to 8
    char column = 'a';  // 'a' to 'h'
    SquareTint tint = SquareTint::LastMove;

    bool operator==(const SquareMark& other) const
    {
        return row == other.row && column == other.column && tint == other.tint;
    }
};
