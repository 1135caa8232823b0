// Squares the frame tints on the board's top face, under the pieces: the last move's start and target
// squares, a king in check, a mated king, the squares an annotator coloured; and the annotator's arrows.
// Plain data with no GL: the viewer makes them, the frame draws them.
#pragma once

enum class SquareTint {
    LastMove,  // a translucent yellow-green, readable on light and dark squares
    Check,     // red
    Mate,      // a darker red
    // The four colours annotators draw squares and arrows in.
    Green,
    Red,
    Yellow,
    Blue,
    Engine,  // the engine's best move: a violet no annotator uses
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

// An arrow over the board top from the centre of one square to the centre of another.
struct BoardArrow {
    int fromRow = 1;  // 1 to 8
    char fromColumn = 'a';
    int toRow = 1;
    char toColumn = 'a';
    SquareTint tint = SquareTint::Green;

    bool operator==(const BoardArrow& other) const
    {
        return fromRow == other.fromRow && fromColumn == other.fromColumn && toRow == other.toRow &&
               toColumn == other.toColumn && tint == other.tint;
    }
};
