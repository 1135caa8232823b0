// The game model: one game of a PGN file as pgn-extract read it - its tags, and per ply the coordinate
// move, the standard notation and the position after it. Holds no chess rules of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct PgnPly {
    std::string move;  // coordinate move as pgn-extract writes it: e2e4, e1g1 (castling), e7e8Q
    std::string san;   // standard notation with its check mark: "Qxd5+", "O-O", "Rc2#"
    std::string fen;   // the position after the ply
};

struct PgnGame {
    std::vector<std::pair<std::string, std::string>> tags;  // in pgn-extract's order
    std::vector<PgnPly> plies;
    bool legal = true;
    // For an illegal game: the move pgn-extract could not make, as in "9. cxb7" when it said so.
    std::string failedMove;

    std::string Tag(const std::string& name) const;  // "" when absent
    std::string Players() const;                     // "White - Black"
    // The position before the first ply: the FEN tag, or the initial position.
    std::string StartFen() const;
    bool StartsFromSetUp() const { return !Tag("FEN").empty(); }
    // The position after the first `plies` plies (0: the start; clamped to the last).
    std::string FenAfter(size_t plies) const;
    // "23. " or "23... ": the number PGN writes before the ply, counted from the start position.
    std::string MoveNumber(size_t ply) const;
};

// "game 2 of opera.pgn (Morphy, Paul - Duke Karl / Count Isouard)": a game named in messages.
std::string GameName(const std::string& path, size_t number, const PgnGame& game);

// Game `number` (from 1) of a file's games, if it can be replayed; otherwise null with one line in
// `error`: no game in the file, no such game, or the illegal move named.
const PgnGame* PickGame(const std::vector<PgnGame>& games, size_t number, const std::string& path,
                        std::string& error);

// The games of a file, one a line: number, players, event, date and result, tab-separated, and for an
// illegal game "illegal move 9. cxb7".
std::string GameList(const std::vector<PgnGame>& games);
