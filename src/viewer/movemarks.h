// The marks the viewer puts on the board: after a ply its start and target squares (the king's for a
// castling, the capturing pawn's for en passant) and the king of the side to move when it is in check or
// mated; at the start position only a king in check. Worked out once per game, handed to the hub each
// frame for the ply the replay has reached.
#pragma once

#include "app/squaremarks.h"
#include "pgn/board.h"
#include "pgn/game.h"
#include "pgn/moverules.h"

#include <cstddef>
#include <vector>

class CChessScene;
class CReplay;

// The marks of the position after the game's first `ply` plies (clamped to the last), in drawing order:
// the last move's start and target squares, the squares the annotator coloured for it, then the king's square.
std::vector<SquareMark> MarksAfter(const PgnGame& game, size_t ply);
// The arrows the annotator drew for the last of those plies; none at the start.
std::vector<BoardArrow> ArrowsAfter(const PgnGame& game, size_t ply);

class CMoveMarks {
public:
    // The game must outlive the marks; the replay shows it.
    CMoveMarks(CChessScene& hub, const CReplay& gameReplay);

    // Hands the hub the marks of the replay's ply, or none while they are switched off. Allocates nothing.
    void Apply() const;
    void Toggle() { shown = !shown; }
    // Works the marks out again for the replay's game, after it was replaced in place.
    void Rebuild();

    bool shown = true;

private:
    CChessScene& scene;
    const CReplay& replay;
    std::vector<std::vector<SquareMark>> byPly;  // index: plies played, 0 to the game's length
    std::vector<std::vector<BoardArrow>> arrowsByPly;
};
