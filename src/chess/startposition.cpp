// The start position's squares, from the back row's order and the starting rows.
#include "chess/startposition.h"

#include <cctype>

char StartPieceAt(int row, char column)
{
    if (column < 'a' || column > 'h')
        return '.';
    const char backRankPiece = kBackRankOrder[column - 'a'];
    switch (row) {
    case kWhiteBackRow: return backRankPiece;
    case kWhitePawnRow: return 'P';
    case kBlackPawnRow: return 'p';
    case kBlackBackRow: return static_cast<char>(std::tolower(static_cast<unsigned char>(backRankPiece)));
    default: return '.';
    }
}
