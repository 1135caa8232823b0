// What pgn-extract prints for the game model: the arguments that ask for it and the parser of it.
#pragma once

#include "pgn/game.h"

#include <string>
#include <vector>

// pgn-extract's arguments for one of the runs over the file at `path`: every game with coordinate moves,
// broken ones included (keepBroken), or only the legal ones in standard notation. Both keep comments, NAGs
// and variations unless `mainLineOnly` asks for the main lines alone.
std::vector<std::string> ExtractArguments(const std::string& tool, const std::string& path, bool keepBroken,
                                          bool mainLineOnly = false);

// The output of the two runs with `mainLineOnly`: wanted only when the first run holds a game whose
// illegal move lies in a variation (FailsInAVariation), so that its main line can still be played.
struct MainLineRuns {
    std::string allOut;
    std::string legalOut;
};

// Whether the first run's output (`allOut`) holds a game that pgn-extract cut at a variation's illegal move.
bool FailsInAVariation(const std::string& allOut);

// The games of the two runs' output, in file order: the broken ones marked illegal with their failed move
// named from the first run's diagnostics (`allErr`), and the others with what pgn-extract said about them.
// A game whose only illegal move lies in a variation keeps its main line from `mainLines` (without its
// variations) when given.
std::vector<PgnGame> ParseExtractOutput(const std::string& allOut, const std::string& allErr,
                                        const std::string& legalOut, const MainLineRuns* mainLines = nullptr);
