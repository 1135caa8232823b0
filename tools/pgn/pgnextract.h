// Reading PGN through pgn-extract: runs it (fork/exec, no shell) and parses its coordinate-move output
// into games. Owns no chess rules; legality is pgn-extract's verdict.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct PgnGame {
    std::vector<std::pair<std::string, std::string>> tags;  // in pgn-extract's order
    std::vector<std::string> moves;                           // coordinate moves: e2e4, e7e8q
    std::string finalFen;                                     // the position after the last move
    bool legal = true;
    // For an illegal game: the move pgn-extract could not make, as in "9. cxb7" when it said so.
    std::string failedMove;

    std::string Tag(const std::string& name) const;  // "" when absent
    std::string Players() const;                      // "White - Black"
};

// Reads every game of the file, in file order, illegal ones included (cut before the bad move).
// Returns false with a one-line reason in `error` when pgn-extract cannot be run or the file not read.
bool ReadPgnGames(const std::string& path, std::vector<PgnGame>& games, std::string& error);
