// The board a plan is written from: which piece stands where, so a king's two-square step becomes the
// king's move and the rook's move, and a pawn's diagonal step onto an empty square becomes the two hops
// of en passant.
#include "pgn/planwriter.h"

#include <cctype>
#include <cstdlib>

namespace {

char ToSide(char letter, bool white)
{
    const unsigned char c = static_cast<unsigned char>(letter);
    return static_cast<char>(white ? std::toupper(c) : std::tolower(c));
}

// Plays one coordinate move on the board and says how the replay shows it.
bool PlanPly(CPgnBoard& board, const std::string& move, PlyPlan& ply, std::string& why)
{
    PgnSquare from, to;
    if ((move.size() != 4 && move.size() != 5) || !ParsePgnSquare(move, 0, from) || !ParsePgnSquare(move, 2, to)) {
        why = "unexpected move text '" + move + "'";
        return false;
    }
    const char piece = board.At(from);
    if (piece == '.') {
        why = "no piece on " + from.Name() + " for " + move;
        return false;
    }
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(piece)));
    const bool white = piece == kind;

    if (kind == 'K' && std::abs(to.column - from.column) == 2) {
        // Castling: the king's move, then the rook's move over it.
        const bool kingside = to.column > from.column;
        const PgnSquare rookFrom{kingside ? 7 : 0, from.row};
        const PgnSquare rookTo{kingside ? 5 : 3, from.row};
        ply.steps = {{from, to}, {rookFrom, rookTo}};
        board.At(to) = piece;
        board.At(from) = '.';
        board.At(rookTo) = board.At(rookFrom);
        board.At(rookFrom) = '.';
        return true;
    }
    if (kind == 'P' && to.column != from.column && board.At(to) == '.') {
        // En passant: onto the taken pawn's square, so the replay shrinks it away, then on to the target.
        // The taken pawn may still be shrinking on that square when the second hop is read; the replay
        // takes no shrinking piece for a mover, so the hop finds the capturing pawn.
        const PgnSquare taken{to.column, from.row};
        ply.steps = {{from, taken}, {taken, to}};
        board.At(taken) = '.';
        board.At(to) = piece;
        board.At(from) = '.';
        return true;
    }
    ply.steps = {{from, to}};
    board.At(to) = piece;
    board.At(from) = '.';
    if (move.size() == 5) {
        ply.promotion = ToSide(move[4], white);
        board.At(to) = ply.promotion;
    }
    return true;
}

std::string Placement(const std::string& fen)
{
    return fen.substr(0, fen.find(' '));
}

}  // namespace

std::string PlanStep::Text() const
{
    return from.Name() + " " + to.Name();
}

bool PlanGame(const PgnGame& game, std::vector<PlyPlan>& plan, std::string& error)
{
    CPgnBoard board;
    if (!board.SetFen(game.StartFen())) {
        error = "unreadable start position '" + game.StartFen() + "'";
        return false;
    }
    plan.assign(game.plies.size(), PlyPlan());
    for (size_t i = 0; i < game.plies.size(); ++i) {
        std::string why;
        if (!PlanPly(board, game.plies[i].move, plan[i], why)) {
            error = why + " at " + game.MoveNumber(i);
            return false;
        }
        const std::string expected = Placement(game.plies[i].fen);
        if (!expected.empty() && expected != board.Placement()) {
            error = "after " + game.MoveNumber(i) + game.plies[i].move + " the tracked board " +
                    board.Placement() + " differs from pgn-extract's " + expected;
            return false;
        }
    }
    return true;
}

const char* PieceName(char promotion)
{
    switch (std::tolower(static_cast<unsigned char>(promotion))) {
    case 'q': return "a queen";
    case 'r': return "a rook";
    case 'b': return "a bishop";
    case 'n': return "a knight";
    default: return "an unknown piece";
    }
}
