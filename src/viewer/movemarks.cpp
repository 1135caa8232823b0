// The viewer's board marks: the last move's squares from pgn-extract's coordinate move, check from the
// position itself (what attacks the king of the side to move) and mate from the standard notation's '#'.
// Uses the PGN board for reading positions and the hub's square marks; owns no scene object.
#include "viewer/movemarks.h"

#include "app/chessscene.h"
#include "viewer/replay.h"

#include <algorithm>

namespace {

// The two squares of the last move, one king and the squares an annotator may colour: room for them
// all is made once, so that handing them over each frame allocates nothing.
constexpr size_t kMostMarks = 3 + 64;
constexpr size_t kMostArrowsReserved = 16;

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
