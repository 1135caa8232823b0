// Reading PGN through pgn-extract: runs it (no shell) and parses what it prints into game models.
// Owns no chess rules; legality, notation and positions are pgn-extract's.
#pragma once

#include "pgn/game.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CPgnExtractChild;

// Reads every game of the file, in file order, illegal ones included (cut before the bad move; their
// plies carry no standard notation). Returns false with a one-line reason in `error` when pgn-extract
// cannot be run or the file not read. The file may also be a pipe or "-" (standard input). Holds every
// game in memory: for small files; a large one is read a game at a time through CPgnFile (pgn/gameindex.h).
bool ReadPgnGames(const std::string& path, std::vector<PgnGame>& games, std::string& error);

// The games of `text`, PGN text from the file `name` (named in messages), read as ReadPgnGames reads a file.
// With `onePassGames`, text that pgn-extract reads into that many games without a word about any is read in
// one run without its moves: the games have their tags and the number of their plies (listedPlies), enough
// for a list.
bool ExtractPgnGames(const std::string& text, const std::string& name, std::vector<PgnGame>& games,
                     std::string& error, size_t onePassGames = 0);

// ExtractPgnGames in two halves, so that pgn-extract reads one batch of games while the caller parses the
// one before: Start hands pgn-extract the text (the list's run, with `onePassGames`) and returns at once;
// Finish waits for it and reads the games as ExtractPgnGames does. A run not finished ends with the object.
class CPgnExtractRun {
public:
    CPgnExtractRun();
    CPgnExtractRun(const CPgnExtractRun&) = delete;
    CPgnExtractRun& operator=(const CPgnExtractRun&) = delete;
    ~CPgnExtractRun();

    void Start(const std::string& text, const std::string& textName, size_t onePassGames = 0);
    bool Finish(std::vector<PgnGame>& games, std::string& error);

private:
    std::string CopyName() const;  // the private copy's name for pgn-extract

    std::string name;
    std::string tool;
    size_t expected = 0;
    int copy = -1;           // the text, in a file of its own
    std::string startError;  // why pgn-extract cannot read the text, said by Finish
    std::unique_ptr<CPgnExtractChild> listRun;
};
