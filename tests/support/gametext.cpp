// Short test games through a temporary PGN file and the program's own pgn-extract reader.
#include "support/gametext.h"

#include "pgn/pgnextract.h"
#include "support/tempdir.h"

#include <regex>
#include <sstream>
#include <vector>

bool ReadGameText(const std::string& fen, const std::string& moves, PgnGame& game, std::string& error)
{
    const ScopedTempDir folder("quillmoor-game");
    // Only the SetUp and FEN tags depend on the fen argument and are added when it is non-empty.
    // The moves end with the result marker *, which matches the Result tag.
    std::string text = "[White \"White\"]\n[Black \"Black\"]\n[Result \"*\"]\n";
    if (!fen.empty())
        text += "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n";
    text += "\n" + moves + " *\n";
    const std::string path = folder.path + "/game.pgn";
    WriteFile(path, text);
    std::vector<PgnGame> games;
    if (!ReadPgnGames(path, games, error))
        return false;
    if (games.empty()) {
        // A read that reports success but yields no game still fails, with the whole PGN text in
        // the error.
        error = "no game in " + text;
        return false;
    }
    game = games.front();
    return true;
}

std::vector<std::string> FenLines(const std::string& out)
{
    // A line counts only if it matches all six FEN fields: placement, side to move, castling, en
    // passant square and the two move counters.
    static const std::regex fen("^[1-8pnbrqkPNBRQK/]+ [wb] [KQkq-]+ [a-h1-8-]+ [0-9]+ [0-9]+$");
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (std::regex_match(line, fen))
            lines.push_back(line);
    return lines;
}
