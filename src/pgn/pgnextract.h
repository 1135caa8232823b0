// Reading PGN through pgn-extract: runs it (no shell) and parses what it prints into game models.
// Owns no chess rules; legality, notation and positions are pgn-extract's.
#pragma once

#include "pgn/game.h"

#include <cstddef>
#include <string>
#include <vector>

// The most a PGN input may hold.
constexpr std::size_t kPgnInputLimit = std::size_t(64) << 20;

// Reads every game of the file, in file order, illegal ones included (cut before the bad move; their
// plies carry no standard notation). Returns false with a one-line reason in `error` when pgn-extract
// cannot be run or the file not read. The file may also be a pipe or "-" (standard input): it is read
// once, whole, up to kPgnInputLimit.
bool ReadPgnGames(const std::string& path, std::vector<PgnGame>& games, std::string& error);
