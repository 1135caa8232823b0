// The start position of a game of chess, written once: the order of the pieces on the back rows and the
// rows each side starts on. The PGN board's initial position and the 3D board's setup both come from here.
// Plain constants, no GL.
#pragma once

// White's back row from column a to h in FEN letters; Black's is the same in lower case.
constexpr char kBackRankOrder[] = "RNBQKBNR";

// The rows (1 to 8) on which each side's pieces and pawns start.
constexpr int kWhiteBackRow = 1;
constexpr int kWhitePawnRow = 2;
constexpr int kBlackPawnRow = 7;
constexpr int kBlackBackRow = 8;

// The piece on a square of the start position in FEN letters ('R' for White's rook on a1, 'p' for a
// black pawn), or '.' for an empty square. Row 1 to 8, column 'a' to 'h'.
char StartPieceAt(int row, char column);
