// Reading PGN through pgn-extract: runs it (no shell) and parses what it prints into game models.
// Owns no chess rules; legality, notation and positions are pgn-extract's.
#pragma once

#include "pgn/game.h"

#include <cstddef>
#include <string>
#include <vector>

// Reads every game of the file, in file order, illegal ones included (cut before the bad move; their
// plies carry no standard notation). Returns false with a one-line reason in `error` when pgn-extract
// cannot be run or the file not read. The file may also be a pipe or "-" (standard input). Holds every
// game in memory: for small files; a large one is read a game at a time through CPgnFile (pgn/gameindex.h).
bool ReadPgnGames(const std::string& path, std::vector<PgnGame>& games, std::string& error);

// The games of `text`, PGN text from the file `name` (named in messages), read as ReadPgnGames reads a file.
// With `onePassGames`, text that pgn-extract reads into that many games without a word about any is read in
// one run, so the plies carry the coordinate moves in place of standard notation: enough for a list.
bool ExtractPgnGames(const std::string& text, const std::string& name, std::vector<PgnGame>& games,
                     std::string& error, size_t onePassGames = 0);
