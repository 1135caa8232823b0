// The game model's questions: tags, the start position, positions by ply and move numbers.
#include "pgn/game.h"

#include "pgn/board.h"

#include <algorithm>

std::string PgnGame::Tag(const std::string& name) const
{
    for (const auto& tag : tags)
        if (tag.first == name)
            return tag.second;
    return "";
}

std::string PgnGame::Players() const
{
    return Tag("White") + " - " + Tag("Black");
}

std::string PgnGame::StartFen() const
{
    const std::string fen = Tag("FEN");
    return fen.empty() ? kInitialFen : fen;
}

std::string PgnGame::FenAfter(size_t count) const
{
    if (count == 0 || plies.empty())
        return StartFen();
    return plies[std::min(count, plies.size()) - 1].fen;
}

std::string PgnGame::MoveNumber(size_t ply) const
{
    CPgnBoard start;
    start.SetFen(StartFen());
    const size_t halfMoves = ply + (start.WhiteFirst() ? 0 : 1);
    return MoveNumberText(start.FirstMoveNumber() + static_cast<int>(halfMoves / 2), halfMoves % 2 == 0);
}
