// Enough of the rules of chess to write an engine's coordinate moves ("e2e4", "e7e8q") in standard
// notation: which squares a side attacks, whether a move is legal, and the notation of a move with its
// disambiguation and its check or mate sign. The game model itself takes its notation from pgn-extract.
#pragma once

#include "pgn/board.h"

#include <optional>
#include <string>

// True when a piece of the side `byWhite` attacks the square (pawns diagonally forward).
bool SquareAttacked(const CPgnBoard& board, PgnSquare square, bool byWhite);
// The square of the king of that side; false when it has none.
bool FindKing(const CPgnBoard& board, bool white, PgnSquare& king);
// True when a piece of the other side attacks the king of the given side (none on the board: false).
bool KingInCheck(const CPgnBoard& board, bool white);

// A position with what a FEN says beyond the pieces (castling rights, the en passant square), on which
// coordinate moves are played and written in standard notation.
class CRulesPosition {
public:
    // False (and the initial position) when the FEN cannot be read.
    bool SetFen(const std::string& fen);

    // Plays the coordinate move and gives its standard notation ("Nbd7", "exd6", "O-O", "e8=Q#"). False,
    // changing nothing, when it is not a legal move of the side to move.
    bool Play(const std::string& move, std::string& san);

    bool WhiteToMove() const { return whiteToMove; }
    long long MoveNumber() const { return moveNumber; }

private:
    bool Legal(PgnSquare from, PgnSquare to, char promotion) const;
    bool Reaches(PgnSquare from, PgnSquare to) const;
    bool CanCastle(PgnSquare from, PgnSquare to) const;
    void Apply(PgnSquare from, PgnSquare to, char promotion);
    bool HasLegalMove() const;
    std::string Notation(PgnSquare from, PgnSquare to, char promotion) const;

    CPgnBoard board;
    bool whiteToMove = true;
    long long moveNumber = 1;
    std::string castling = "KQkq";  // the rights left, as FEN letters
    std::optional<PgnSquare> enPassant;
};
