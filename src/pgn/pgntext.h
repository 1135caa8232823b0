// A game written back as PGN text: what the viewer copies (Shift+C), readable by pgn-extract and by any
// other PGN program.
#pragma once

#include "pgn/game.h"

#include <string>

// The game's tags, then its moves in standard notation with their numbers, NAGs, comments (with the
// annotator's [%clk], [%emt], [%eval], [%csl] and [%cal] commands put back) and variations, then its
// result; lines kept under 80 characters, as PGN's export format asks.
std::string PgnGameText(const PgnGame& game);
