// The viewer's board marks: the last move's squares from pgn-extract's coordinate move, check from the
// position itself (what attacks the king of the side to move) and mate from the standard notation's '#'.
// Uses the PGN board for reading positions and the hub's square marks; owns no scene object.
#include "viewer/movemarks.h"

#include "app/chessscene.h"
#include "viewer/replay.h"

#include <algorithm>
#include <cctype>

namespace {

// The two squares of the last move, one king and the squares an annotator may colour: room for them
// all is made once, so that handing them over each frame allocates nothing.
constexpr size_t kMostMarks = 3 + 64;
constexpr size_t kMostArrowsReserved = 16;

struct Step {
    int column;
    int row;
};

constexpr Step kKnightSteps[] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr Step kKingSteps[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr Step kStraightLines[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr Step kDiagonalLines[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

bool OnBoard(int column, int row)
{
    return column >= 0 && column < 8 && row >= 0 && row < 8;
}

// The FEN letter of the piece of that kind (upper case) on the given side.
char OfSide(char kind, bool white)
{
    return white ? kind : static_cast<char>(std::tolower(static_cast<unsigned char>(kind)));
}

bool FindKing(const CPgnBoard& board, bool white, PgnSquare& king)
{
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (board.At(PgnSquare{column, row}) == OfSide('K', white)) {
                king = PgnSquare{column, row};
                return true;
            }
    return false;
}

// A piece of one of the two letters one step away from the square, for each step given.
template <size_t N>
bool OneStepHolds(const CPgnBoard& board, PgnSquare from, const Step (&steps)[N], char letter)
{
    for (const Step& step : steps) {
        const int column = from.column + step.column;
        const int row = from.row + step.row;
        if (OnBoard(column, row) && board.At(PgnSquare{column, row}) == letter)
            return true;
    }
    return false;
}

// The first piece along any of the lines from the square is one of the two letters.
template <size_t N>
bool LineEndsIn(const CPgnBoard& board, PgnSquare from, const Step (&lines)[N], char letter, char orLetter)
{
    for (const Step& line : lines) {
        int column = from.column + line.column;
        int row = from.row + line.row;
        while (OnBoard(column, row) && board.At(PgnSquare{column, row}) == '.') {
            column += line.column;
            row += line.row;
        }
        if (OnBoard(column, row)) {
            const char piece = board.At(PgnSquare{column, row});
            if (piece == letter || piece == orLetter)
                return true;
        }
    }
    return false;
}

SquareMark MarkOn(PgnSquare square, SquareTint tint)
{
    return SquareMark{square.row + 1, static_cast<char>('a' + square.column), tint};
}

SquareTint AnnotatorTint(char colour)
{
    switch (colour) {
    case 'R': return SquareTint::Red;
    case 'Y': return SquareTint::Yellow;
    case 'B': return SquareTint::Blue;
    default: return SquareTint::Green;
    }
}

}  // namespace

bool KingInCheck(const CPgnBoard& board, bool white)
{
    PgnSquare king;
    if (!FindKing(board, white, king))
        return false;
    const bool enemy = !white;
    // An enemy pawn attacks from one row further along its own way: above a white king, below a black one.
    const int pawnRow = king.row + (white ? 1 : -1);
    for (int column : {king.column - 1, king.column + 1})
        if (OnBoard(column, pawnRow) && board.At(PgnSquare{column, pawnRow}) == OfSide('P', enemy))
            return true;
    const char queen = OfSide('Q', enemy);
    return OneStepHolds(board, king, kKnightSteps, OfSide('N', enemy)) ||
           OneStepHolds(board, king, kKingSteps, OfSide('K', enemy)) ||
           LineEndsIn(board, king, kStraightLines, OfSide('R', enemy), queen) ||
           LineEndsIn(board, king, kDiagonalLines, OfSide('B', enemy), queen);
}

std::vector<SquareMark> MarksAfter(const PgnGame& game, size_t ply)
{
    ply = std::min(ply, game.plies.size());
    std::vector<SquareMark> marks;
    std::string san;
    if (ply > 0) {
        const PgnPly& last = game.plies[ply - 1];
        san = last.san;
        PgnSquare from, to;
        if (ParsePgnSquare(last.move, 0, from) && ParsePgnSquare(last.move, 2, to)) {
            marks.push_back(MarkOn(from, SquareTint::LastMove));
            marks.push_back(MarkOn(to, SquareTint::LastMove));
        }
        for (const PgnSquareNote& note : last.squares)
            marks.push_back(MarkOn(note.square, AnnotatorTint(note.colour)));
    }
    CPgnBoard board;
    PgnSquare king;
    if (!board.SetFen(game.FenAfter(ply)) || !FindKing(board, board.WhiteFirst(), king))
        return marks;
    // pgn-extract marks a mate with '#'; the start position has no notation, so there a mated king shows
    // as in check.
    if (san.find('#') != std::string::npos)
        marks.push_back(MarkOn(king, SquareTint::Mate));
    else if (san.find('+') != std::string::npos || KingInCheck(board, board.WhiteFirst()))
        marks.push_back(MarkOn(king, SquareTint::Check));
    return marks;
}

std::vector<BoardArrow> ArrowsAfter(const PgnGame& game, size_t ply)
{
    ply = std::min(ply, game.plies.size());
    std::vector<BoardArrow> arrows;
    if (ply == 0)
        return arrows;
    for (const PgnArrow& arrow : game.plies[ply - 1].arrows)
        arrows.push_back(BoardArrow{arrow.from.row + 1, static_cast<char>('a' + arrow.from.column),
                                    arrow.to.row + 1, static_cast<char>('a' + arrow.to.column),
                                    AnnotatorTint(arrow.colour)});
    return arrows;
}

CMoveMarks::CMoveMarks(CChessScene& hub, const CReplay& gameReplay) : scene(hub), replay(gameReplay)
{
    Rebuild();
    scene.squareMarks.reserve(kMostMarks);
    scene.boardArrows.reserve(kMostArrowsReserved);
}

void CMoveMarks::Rebuild()
{
    const PgnGame& game = replay.Game();
    byPly.clear();
    arrowsByPly.clear();
    for (size_t ply = 0; ply <= game.plies.size(); ++ply) {
        byPly.push_back(MarksAfter(game, ply));
        arrowsByPly.push_back(ArrowsAfter(game, ply));
    }
}

void CMoveMarks::Apply() const
{
    if (!shown) {
        scene.squareMarks.clear();
        scene.boardArrows.clear();
        return;
    }
    const size_t ply = std::min(replay.Ply(), byPly.size() - 1);
    scene.squareMarks.assign(byPly[ply].begin(), byPly[ply].end());
    scene.boardArrows.assign(arrowsByPly[ply].begin(), arrowsByPly[ply].end());
}
