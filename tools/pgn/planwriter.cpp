// The board a game plan is written from: which piece stands where, so a king's two-square step becomes
// the king's move and the rook's move, and a pawn's diagonal step onto an empty square becomes the two
// hops of en passant.
#include "planwriter.h"

#include <cctype>
#include <cstdlib>

namespace {

struct Square {
    int column = 0;  // 0 = 'a'
    int row = 0;     // 0 = row 1
};

class CBoard {
public:
    CBoard()
    {
        const char* back = "RNBQKBNR";
        for (int c = 0; c < 8; ++c) {
            cells[0][c] = back[c];
            cells[1][c] = 'P';
            for (int r = 2; r < 6; ++r)
                cells[r][c] = '.';
            cells[6][c] = 'p';
            cells[7][c] = static_cast<char>(std::tolower(back[c]));
        }
    }

    char& At(Square s) { return cells[s.row][s.column]; }

    // The piece placement field of a FEN: row 8 first, digits for runs of empty squares.
    std::string Placement() const
    {
        std::string fen;
        for (int r = 7; r >= 0; --r) {
            int empty = 0;
            for (int c = 0; c < 8; ++c) {
                if (cells[r][c] == '.') {
                    ++empty;
                    continue;
                }
                if (empty > 0)
                    fen += static_cast<char>('0' + empty);
                empty = 0;
                fen += cells[r][c];
            }
            if (empty > 0)
                fen += static_cast<char>('0' + empty);
            if (r > 0)
                fen += '/';
        }
        return fen;
    }

private:
    char cells[8][8];
};

bool ParseSquare(const std::string& text, size_t at, Square& square)
{
    if (text[at] < 'a' || text[at] > 'h' || text[at + 1] < '1' || text[at + 1] > '8')
        return false;
    square.column = text[at] - 'a';
    square.row = text[at + 1] - '1';
    return true;
}

std::string SquareName(Square s)
{
    return std::string(1, static_cast<char>('a' + s.column)) + static_cast<char>('1' + s.row);
}

std::string PlanMove(Square from, Square to)
{
    return SquareName(from) + " " + SquareName(to);
}

std::string MoveNumber(size_t ply)
{
    return std::to_string(ply / 2 + 1) + (ply % 2 == 0 ? ". " : "... ");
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

} // namespace

bool WriteGamePlan(const std::vector<std::string>& moves, const std::string& finalFen, GamePlan& plan,
                   std::string& error)
{
    CBoard board;
    for (size_t ply = 0; ply < moves.size(); ++ply) {
        const std::string& move = moves[ply];
        Square from, to;
        if ((move.size() != 4 && move.size() != 5) || !ParseSquare(move, 0, from) || !ParseSquare(move, 2, to)) {
            error = "unexpected move text '" + move + "' at " + MoveNumber(ply);
            return false;
        }
        const char piece = board.At(from);
        if (piece == '.') {
            error = "no piece on " + SquareName(from) + " for " + MoveNumber(ply) + move;
            return false;
        }
        const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(piece)));
        const bool white = piece == kind;

        if (kind == 'K' && std::abs(to.column - from.column) == 2) {
            // Castling: the king's move, then the rook's move over it.
            const bool kingside = to.column > from.column;
            const Square rookFrom{kingside ? 7 : 0, from.row};
            const Square rookTo{kingside ? 5 : 3, from.row};
            plan.lines.push_back(PlanMove(from, to));
            plan.lines.push_back(PlanMove(rookFrom, rookTo));
            board.At(to) = piece;
            board.At(from) = '.';
            board.At(rookTo) = board.At(rookFrom);
            board.At(rookFrom) = '.';
            continue;
        }
        if (kind == 'P' && to.column != from.column && board.At(to) == '.') {
            // En passant: onto the taken pawn's square, so the replay shrinks it away, then on to the target.
            const Square taken{to.column, from.row};
            plan.lines.push_back(PlanMove(from, taken));
            // The taken pawn may still be shrinking on that square when the second hop is read; the
            // replay takes no shrinking piece for a mover, so the hop finds the capturing pawn.
            plan.lines.push_back(PlanMove(taken, to));
            board.At(taken) = '.';
            board.At(to) = piece;
            board.At(from) = '.';
            continue;
        }
        plan.lines.push_back(PlanMove(from, to));
        board.At(to) = piece;
        board.At(from) = '.';
        if (move.size() == 5) {
            plan.promotions.push_back(MoveNumber(ply) + move.substr(0, 4) + " promotes to " + PieceName(move[4]));
            board.At(to) = white ? static_cast<char>(std::toupper(static_cast<unsigned char>(move[4])))
                                 : static_cast<char>(std::tolower(static_cast<unsigned char>(move[4])));
        }
    }
    const std::string placement = finalFen.substr(0, finalFen.find(' '));
    if (!placement.empty() && placement != board.Placement()) {
        error = "the tracked board " + board.Placement() + " differs from pgn-extract's " + placement;
        return false;
    }
    return true;
}
