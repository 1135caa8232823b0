// What pgn-extract prints for the game model: the arguments that ask for it and the parser of it.
#pragma once

#include "pgn/game.h"

#include <string>
#include <vector>

// pgn-extract's arguments for one of the two runs over the file at `path`: every game with coordinate
// moves, broken ones included (keepBroken), or only the legal ones in standard notation.
std::vector<std::string> ExtractArguments(const std::string& tool, const std::string& path, bool keepBroken);

// The games of the two runs' output, in file order: the broken ones marked illegal with their failed move
// named from the first run's diagnostics (`allErr`).
std::vector<PgnGame> ParseExtractOutput(const std::string& allOut, const std::string& allErr,
                                        const std::string& legalOut);
