// Short test games through a temporary PGN file and the program's own pgn-extract reader.
#include "support/gametext.h"

#include "pgn/pgnextract.h"
#include "support/tempdir.h"

#include <vector>

bool ReadGameText(const std::string& fen, const std::string& moves, PgnGame& game, std::string& error)
{
    const ScopedTempDir folder("quillmoor-game");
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
        error = "no game in " + text;
        return false;
    }
    game = games.front();
    return true;
}
