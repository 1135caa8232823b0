// The game model's questions: tags, the start position, positions by ply and move numbers.
#include "pgn/game.h"

#include "pgn/board.h"
#include "platform/printable.h"

#include <algorithm>
#include <cstdio>

std::string PgnGame::Tag(const std::string& name) const
{
    for (const auto& tag : tags)
        if (tag.first == name)
            return tag.second;
    return "";
}

std::string PgnGame::Players() const
{
    // A game that pgn-extract named only in its diagnostics has no tags at all.
    return tags.empty() ? "" : Tag("White") + " - " + Tag("Black");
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

size_t PgnGame::MoveCount() const
{
    const size_t count = plies.empty() ? listedPlies : plies.size();
    if (count == 0)
        return 0;
    // The last ply's half-move, counted from White's move of the first number.
    const size_t lastHalfMove = count - 1 + (WhitePlays(0) ? 0 : 1);
    return lastHalfMove / 2 + 1;
}

std::string PgnGame::Problem() const
{
    if (legal)
        return "";
    return problem.empty() ? "illegal move " + failedMove : problem;
}

bool PgnGame::WhitePlays(size_t ply) const
{
    if (!StartsFromSetUp())
        return ply % 2 == 0;
    CPgnBoard start;
    start.SetFen(StartFen());
    return start.WhiteFirst() == (ply % 2 == 0);
}

std::string GameName(const std::string& path, size_t number, const PgnGame& game)
{
    const std::string players = game.tags.empty() ? "" : " (" + PrintableText(game.Players()) + ")";
    return "game " + std::to_string(number) + " of " + path + players;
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
        error = GameName(path, number, game) + ": " + PrintableText(game.Problem());
        return nullptr;
    }
    return &game;
}

std::string GameListLine(size_t number, const PgnGame& game)
{
    // Tags are the file's text: a terminal escape in one must not reach the terminal, nor a tab the columns.
    std::string line = std::to_string(number) + "\t" + PrintableText(game.Players()) + "\t" +
                       PrintableText(game.Tag("Event")) + "\t" + PrintableText(game.Tag("Date")) + "\t" +
                       PrintableText(game.Tag("Result"));
    const size_t moves = game.MoveCount();
    line += "\t" + std::to_string(moves) + (moves == 1 ? " move" : " moves");
    line += "\t" + PrintableText(game.Tag("ECO")) + "\t" + PrintableText(game.Tag("Opening"));
    if (!game.legal)
        line += "\t" + PrintableText(game.Problem());
    return line + "\n";
}

std::string GameList(const std::vector<PgnGame>& games)
{
    std::string text;
    for (size_t i = 0; i < games.size(); ++i)
        text += GameListLine(i + 1, games[i]);
    return text;
}

bool PgnGame::FollowLine(const PgnLinePath& path, PgnGame& line) const
{
    std::vector<PgnPly> followed;
    const std::vector<PgnPly>* current = &plies;
    size_t taken = 0;  // plies of `current` already copied into `followed`
    for (const PgnBranch& branch : path) {
        if (branch.ply < taken || branch.ply >= current->size() ||
            branch.variation >= (*current)[branch.ply].variations.size())
            return false;
        followed.insert(followed.end(), current->begin() + static_cast<std::ptrdiff_t>(taken),
                        current->begin() + static_cast<std::ptrdiff_t>(branch.ply));
        current = &(*current)[branch.ply].variations[branch.variation].plies;
        taken = 0;
    }
    followed.insert(followed.end(), current->begin() + static_cast<std::ptrdiff_t>(taken), current->end());
    line.tags = tags;
    line.plies = std::move(followed);
    line.legal = legal;
    line.failedMove = failedMove;
    return true;
}

std::string NagText(int nag)
{
    // The codes annotators use most, as the symbols printed books use; the rest keep their number.
    // The move's marks; then =, unclear, the advantages (+= and =+ as printed in books, since the usual
    // font lacks their signs), zugzwang, development, initiative, attack, counterplay, time trouble,
    // with the idea, only move and novelty.
    static const std::pair<int, const char*> kSigns[] = {
        {1, "!"},        {2, "?"},        {3, "!!"},       {4, "??"},       {5, "!?"},       {6, "?!"},
        {10, "="},       {11, "="},       {12, "="},       {13, "\u221e"},  {14, "+="},      {15, "=+"},
        {16, "\u00b1"},  {17, "\u2213"},  {18, "+-"},      {19, "-+"},      {22, "\u2a00"},  {23, "\u2a00"},
        {32, "\u27f3"},  {33, "\u27f3"},  {36, "\u2191"},  {37, "\u2191"},  {40, "\u2192"},  {41, "\u2192"},
        {132, "\u21c6"}, {133, "\u21c6"}, {138, "\u2295"}, {139, "\u2295"}, {140, "\u2206"}, {7, "\u25a1"},
        {146, "N"},
    };
    for (const auto& sign : kSigns)
        if (sign.first == nag)
            return sign.second;
    return "$" + std::to_string(nag);
}

std::string ClockText(double seconds)
{
    if (!(seconds > 0.0))
        seconds = 0.0;
    if (seconds < 20.0) {
        const long tenths = static_cast<long>(seconds * 10.0);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }
    const long whole = static_cast<long>(seconds);
    const long hours = whole / 3600;
    const long minutes = whole / 60 % 60;
    const long secs = whole % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, secs);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", minutes, secs);
    return text;
}
