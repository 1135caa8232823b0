// The game model's questions: tags, the start position, positions by ply and move numbers.
#include "pgn/game.h"

#include "pgn/board.h"
#include "platform/printable.h"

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
    return fen.empty() ? InitialFen() : fen;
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

std::string GameName(const std::string& path, size_t number, const PgnGame& game)
{
    return "game " + std::to_string(number) + " of " + path + " (" + PrintableText(game.Players()) + ")";
}

const PgnGame* PickGame(const std::vector<PgnGame>& games, size_t number, const std::string& path,
                        std::string& error)
{
    if (games.empty()) {
        error = "no game in " + path;
        return nullptr;
    }
    if (number < 1 || number > games.size()) {
        error = path + " holds " + std::to_string(games.size()) + (games.size() == 1 ? " game" : " games") +
                "; there is no game " + std::to_string(number);
        return nullptr;
    }
    const PgnGame& game = games[number - 1];
    if (!game.legal) {
        error = GameName(path, number, game) + ": illegal move " + PrintableText(game.failedMove);
        return nullptr;
    }
    return &game;
}

std::string GameList(const std::vector<PgnGame>& games)
{
    std::string text;
    for (size_t i = 0; i < games.size(); ++i) {
        const PgnGame& game = games[i];
        // Tags are the file's text: a terminal escape in one must not reach the terminal, nor a tab the columns.
        text += std::to_string(i + 1) + "\t" + PrintableText(game.Players()) + "\t" +
                PrintableText(game.Tag("Event")) + "\t" + PrintableText(game.Tag("Date")) + "\t" +
                PrintableText(game.Tag("Result"));
        if (!game.legal)
            text += "\tillegal move " + PrintableText(game.failedMove);
        text += "\n";
    }
    return text;
}
