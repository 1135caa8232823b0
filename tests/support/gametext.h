// A game written in a test as a few lines of PGN, read by the real pgn-extract as the program reads a
// file, so the tests need no fixture file for each short game.
#pragma once

#include "pgn/game.h"

#include <string>
#include <vector>

// The game of the moves ("1. e4 e5 2. Nf3") from the initial position, or from the FEN when one is
// given. False with the reason in `error` when pgn-extract reads no game.
bool ReadGameText(const std::string& fen, const std::string& moves, PgnGame& game, std::string& error);

// The lines of a program's standard output that are FEN positions (what the viewer's C prints), in order.
std::vector<std::string> FenLines(const std::string& out);
