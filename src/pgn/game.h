// The game model: one game of a PGN file as pgn-extract read it - its tags, and per ply the coordinate
// move, the standard notation and the position after it. Holds no chess rules of its own.
#pragma once

#include "pgn/board.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// An arrow an annotator drew with [%cal Ge2e4]: its colour letter is G, R, Y or B.
struct PgnArrow {
    char colour = 'G';
    PgnSquare from;
    PgnSquare to;

    bool operator==(const PgnArrow& other) const
    {
        return colour == other.colour && from == other.from && to == other.to;
    }
};

// A square an annotator coloured with [%csl Rd4].
struct PgnSquareNote {
    char colour = 'G';
    PgnSquare square;

    bool operator==(const PgnSquareNote& other) const { return colour == other.colour && square == other.square; }
};

// An engine's verdict from [%eval 1.23] (pawns, White's view) or [%eval #-3] (mate in 3 for Black).
struct PgnEval {
    double pawns = 0.0;  // when mateIn is 0
    int mateIn = 0;      // moves to mate, negative when Black mates; 0 when the figure is in pawns

    bool operator==(const PgnEval& other) const { return pawns == other.pawns && mateIn == other.mateIn; }
};

struct PgnLine;

struct PgnPly {
    std::string move;  // coordinate move as pgn-extract writes it: e2e4, e1g1 (castling), e7e8Q
    std::string san;   // standard notation with its check mark: "Qxd5+", "O-O", "Rc2#"
    std::string fen;   // the position after the ply

    // What the file says about the ply beside the move itself.
    std::vector<int> nags;      // $1 $14 ..., in the file's order (pgn-extract writes !, ?! as $1, $6)
    std::string commentBefore;  // the comments just before the move, the commands taken out
    std::string comment;        // the comments after it, the commands taken out; several joined by a space
    // The commands of the comments after the move; a malformed one stays in the comment as text.
    std::optional<double> clock;    // [%clk h:mm:ss(.s)]: seconds left on the mover's clock
    std::optional<double> elapsed;  // [%emt h:mm:ss(.s)]: seconds the mover spent on it
    std::optional<PgnEval> eval;
    std::vector<PgnArrow> arrows;
    std::vector<PgnSquareNote> squares;
    // Lines played instead of this ply, each starting from the position before it; nested to any depth.
    std::vector<PgnLine> variations;
};

struct PgnLine {
    std::vector<PgnPly> plies;
};

// Where a line of the game branches off: at ply `ply` of the line reached so far (from 0) it takes that
// ply's variation `variation`. A path of such steps names any line of the game; empty is the main line.
struct PgnBranch {
    size_t ply = 0;
    size_t variation = 0;

    bool operator==(const PgnBranch& other) const { return ply == other.ply && variation == other.variation; }
};
using PgnLinePath = std::vector<PgnBranch>;

struct PgnGame {
    std::vector<std::pair<std::string, std::string>> tags;  // in pgn-extract's order
    std::vector<PgnPly> plies;
    // A game read for a list has no plies, only their number here (0 for a game read whole).
    size_t listedPlies = 0;
    bool legal = true;
    // For an illegal game: the move pgn-extract could not make, as in "9. cxb7" when it said so.
    std::string failedMove;
    // Why a game that is not legal cannot be played, in one line: "illegal move 9. cxb7", or what
    // pgn-extract said of it ("pgn-extract: Missing result"). Empty: "illegal move " and failedMove.
    std::string problem;
    // For a legal main line whose variations pgn-extract refused: the variations are left out, and this
    // says why ("illegal move 12... Nxe4 in a variation"); empty otherwise.
    std::string variationsLeftOut;

    std::string Tag(const std::string& name) const;  // "" when absent
    std::string Players() const;                     // "White - Black"; "" for a game without tags
    // The position before the first ply: the FEN tag, or the initial position.
    std::string StartFen() const;
    bool StartsFromSetUp() const { return !Tag("FEN").empty(); }
    // The position after the first `plies` plies (0: the start; clamped to the last).
    std::string FenAfter(size_t plies) const;
    // "23. " or "23... ": the number PGN writes before the ply, counted from the start position.
    std::string MoveNumber(size_t ply) const;
    // Whether the ply `ply` (from 0) is White's, counted from the start position's side to move.
    bool WhitePlays(size_t ply) const;
    // The game as it goes along the line the path names: the same tags, and as plies the main line's
    // plies before the first branch, then the variation's, and so on. False (and `line` untouched) when
    // the path names no line of the game.
    bool FollowLine(const PgnLinePath& path, PgnGame& line) const;
    // The moves the main line spans, counted as PGN numbers them: "1. e4 e5 2. Nf3" is 2.
    size_t MoveCount() const;
    // One line on why the game cannot be played ("illegal move 9. cxb7"); empty for a legal game.
    std::string Problem() const;
};

// A NAG as annotators write it: "!", "?", "!!", "??", "!?", "?!", and the common position and
// situation codes as their usual symbols ("+-", "=", "\u00b1" ...); "$N" for the rest.
std::string NagText(int nag);

// "1:23:45", "4:05", or below 20 seconds with tenths: "19.5" - a clock as players read it.
std::string ClockText(double seconds);

// "game 2 of opera.pgn (Morphy, Paul - Duke Karl / Count Isouard)": a game named in messages.
std::string GameName(const std::string& path, size_t number, const PgnGame& game);

// Game `number` (from 1) of a file's games, if it can be replayed; otherwise null with one line in
// `error`: no game in the file, no such game, or the illegal move named.
const PgnGame* PickGame(const std::vector<PgnGame>& games, size_t number, const std::string& path,
                        std::string& error);

// The games of a file, one a line, tab-separated: number, players, event, date, result, the number of
// moves ("23 moves"), the ECO and Opening tags (empty when the file has none), and for a game that cannot
// be played, last, why: "illegal move 9. cxb7".
std::string GameList(const std::vector<PgnGame>& games);
// One game's line of that list, with its newline.
std::string GameListLine(size_t number, const PgnGame& game);
