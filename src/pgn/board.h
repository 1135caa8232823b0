// A chess board as PGN reading needs it: which piece stands on which square, read from and written as
// FEN, and the move numbers of a game's plies. Knows where pieces stand, not how they may move.
#pragma once

#include <string>

struct PgnSquare {
    int column = 0;  // 0 = 'a'
    int row = 0;     // 0 = row 1

    bool operator==(const PgnSquare& other) const { return column == other.column && row == other.row; }
    std::string Name() const;  // "e4"
};

// The initial position as FEN: the start position, White to move, every castling right.
std::string InitialFen();

// Reads a square such as "e4" at text[at]; false unless it names one of the 64.
bool ParsePgnSquare(const std::string& text, size_t at, PgnSquare& square);

// The highest move number a FEN may give: 64-bit numbers leave room past it for any game's plies.
constexpr long long kMaxFenMoveNumber = 1000000000000000000LL;

// The number PGN puts before a ply: "23. " for White's move, "23... " for Black's.
std::string MoveNumberText(long long moveNumber, bool whiteToMove);

class CPgnBoard {
public:
    CPgnBoard();  // the initial position
    // Reads the FEN's piece placement, side to move and move number; false (and the initial
    // position) when the placement is not eight rows of eight squares with known piece letters, or the
    // move number is beyond kMaxFenMoveNumber.
    bool SetFen(const std::string& fen);

    // The FEN letter of the piece on the square ('P' white pawn, 'q' black queen), or '.' for none.
    char At(PgnSquare s) const { return cells[s.row][s.column]; }
    char& At(PgnSquare s) { return cells[s.row][s.column]; }
    // The piece placement field of a FEN: row 8 first, digits for runs of empty squares.
    std::string Placement() const;

    // The move number and side of the position's first ply, from the FEN (1 and White by default).
    long long FirstMoveNumber() const { return firstMoveNumber; }
    bool WhiteFirst() const { return whiteFirst; }

private:
    char cells[8][8];
    long long firstMoveNumber = 1;
    bool whiteFirst = true;
};
