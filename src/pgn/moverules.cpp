// The rules as the notation needs them: attacks by stepping and sliding from the square in question, a
// move's legality by playing it on a copy and looking at the mover's king, mate as check without a legal
// move. Plain loops over the 64 squares: a line of a few moves costs microseconds.
#include "pgn/moverules.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// A square offset: column 0 to 7 is file a to h and row 0 to 7 is rank 1 to 8, as the castling
// squares {4, 0} (e1) and {4, 7} (e8) below show.
struct Step {
    int column;
    int row;
};

// Knight and king offsets are tried one step each; the straight and diagonal directions are walked
// until a piece or the edge, and a queen uses both sets.
constexpr Step kKnightSteps[] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr Step kKingSteps[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr Step kStraightLines[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr Step kDiagonalLines[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

// Every offset square is checked with this before board.At, so a step off the edge is never read.
bool OnBoard(int column, int row)
{
    return column >= 0 && column < 8 && row >= 0 && row < 8;
}

// The FEN letter of the piece of that kind (upper case) on the given side.
char OfSide(char kind, bool white)
{
    // Black pieces are lower case in FEN: OfSide('N', false) gives 'n', OfSide('N', true) gives
    // 'N'.
    return white ? kind : static_cast<char>(std::tolower(static_cast<unsigned char>(kind)));
}

char KindOf(char piece)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(piece)));
}

// False for an empty square and for any lower-case letter, so callers that need "black" test for
// '.' first.
bool IsWhite(char piece)
{
    return piece != '.' && std::isupper(static_cast<unsigned char>(piece));
}

// A piece of that letter one step away from the square, for each step given.
template <size_t N>
bool OneStepHolds(const CPgnBoard& board, PgnSquare from, const Step (&steps)[N], char letter)
{
    for (const Step& step : steps) {
        const int column = from.column + step.column;
        const int row = from.row + step.row;
        if (OnBoard(column, row) && board.At(PgnSquare{column, row}) == letter)
            return true;
    }
    return false;
}

// The first piece along any of the lines from the square is one of the two letters.
template <size_t N>
bool LineEndsIn(const CPgnBoard& board, PgnSquare from, const Step (&lines)[N], char letter, char orLetter)
{
    for (const Step& line : lines) {
        int column = from.column + line.column;
        int row = from.row + line.row;
        // The walk stops at the first occupied square, and only that piece is compared, so a piece
        // behind a blocker never counts as attacking.
        while (OnBoard(column, row) && board.At(PgnSquare{column, row}) == '.') {
            column += line.column;
            row += line.row;
        }
        if (OnBoard(column, row)) {
            const char piece = board.At(PgnSquare{column, row});
            if (piece == letter || piece == orLetter)
                return true;
        }
    }
    return false;
}

// The rights a move takes away: every move from or to a king's or a rook's first square.
void DropCastlingRights(std::string& rights, PgnSquare square)
{
    const auto drop = [&rights](char letter) {
        const size_t at = rights.find(letter);
        if (at != std::string::npos)
            rights.erase(at, 1);
    };
    // Each move calls this with both its squares, so a rook that moves and a rook that is captured
    // on its corner both lose their side's right; any move from e1 or e8 loses both rights of that
    // side.
    if (square == PgnSquare{4, 0})
        drop('K'), drop('Q');
    if (square == PgnSquare{4, 7})
        drop('k'), drop('q');
    if (square == PgnSquare{7, 0})
        drop('K');
    if (square == PgnSquare{0, 0})
        drop('Q');
    if (square == PgnSquare{7, 7})
        drop('k');
    if (square == PgnSquare{0, 7})
        drop('q');
}

}  // namespace

// The square's own occupant is not looked at, so this serves both for a king's square and for the
// empty squares a castling king crosses.
bool SquareAttacked(const CPgnBoard& board, PgnSquare square, bool byWhite)
{
    // A pawn attacks from one row behind the square, as its side moves: below for White, above for Black.
    const int pawnRow = square.row + (byWhite ? -1 : 1);
    for (int column : {square.column - 1, square.column + 1})
        if (OnBoard(column, pawnRow) && board.At(PgnSquare{column, pawnRow}) == OfSide('P', byWhite))
            return true;
    const char queen = OfSide('Q', byWhite);
    return OneStepHolds(board, square, kKnightSteps, OfSide('N', byWhite)) ||
           OneStepHolds(board, square, kKingSteps, OfSide('K', byWhite)) ||
           LineEndsIn(board, square, kStraightLines, OfSide('R', byWhite), queen) ||
           LineEndsIn(board, square, kDiagonalLines, OfSide('B', byWhite), queen);
}

// Scans from a1 row by row and takes the first king of that colour; with no such king, KingInCheck
// gives false.
bool FindKing(const CPgnBoard& board, bool white, PgnSquare& king)
{
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (board.At(PgnSquare{column, row}) == OfSide('K', white)) {
                king = PgnSquare{column, row};
                return true;
            }
    return false;
}

bool KingInCheck(const CPgnBoard& board, bool white)
{
    PgnSquare king;
    return FindKing(board, white, king) && SquareAttacked(board, king, !white);
}

// The position is reset first, so a FEN the board rejects leaves a default position rather than
// half of the old one.
bool CRulesPosition::SetFen(const std::string& fen)
{
    *this = CRulesPosition();
    if (!board.SetFen(fen))
        return false;
    std::istringstream fields(fen);
    std::string placement, side, rights, passing;
    fields >> placement >> side >> rights >> passing;
    // Side to move and move number come from the board's parse; only the castling and en passant
    // fields are read here.
    whiteToMove = board.WhiteFirst();
    moveNumber = board.FirstMoveNumber();
    castling = rights == "-" ? "" : rights;
    PgnSquare square;
    // En passant stays unset unless that field parses as a square.
    if (ParsePgnSquare(passing, 0, square))
        enPassant = square;
    return true;
}

// Whether the piece on `from` moves to `to` by its way of moving, the path clear; castling and pawns apart.
bool CRulesPosition::Reaches(PgnSquare from, PgnSquare to) const
{
    // Example: a rook from a1 to a4 gives dc 0, dr 3, a straight line; the loop below checks a2
    // and a3 but not a4, whose occupant Legal judges. A pawn or an empty square matches no case
    // and gives false.
    const int dc = to.column - from.column;
    const int dr = to.row - from.row;
    const int adc = std::abs(dc);
    const int adr = std::abs(dr);
    const char kind = KindOf(board.At(from));
    if (kind == 'N')
        return (adc == 1 && adr == 2) || (adc == 2 && adr == 1);
    if (kind == 'K')
        return adc <= 1 && adr <= 1 && adc + adr > 0;
    // Comparing the two bools with != is an exclusive or: exactly one of dc and dr is zero.
    const bool straight = (dc == 0) != (dr == 0);
    const bool diagonal = adc == adr && adc > 0;
    if (!((kind == 'R' && straight) || (kind == 'B' && diagonal) || (kind == 'Q' && (straight || diagonal))))
        return false;
    // Each step is the sign of the difference: -1, 0 or 1.
    const int stepColumn = (dc > 0) - (dc < 0);
    const int stepRow = (dr > 0) - (dr < 0);
    for (PgnSquare s{from.column + stepColumn, from.row + stepRow}; !(s == to);
         s = PgnSquare{s.column + stepColumn, s.row + stepRow})
        if (board.At(s) != '.')
            return false;
    return true;
}

// Needs the side's castling letter, its rook still on the corner and the squares between king and
// rook empty: f and g kingside, b to d queenside.
bool CRulesPosition::CanCastle(PgnSquare from, PgnSquare to) const
{
    const int home = whiteToMove ? 0 : 7;
    if (!(from == PgnSquare{4, home}) || to.row != home || (to.column != 6 && to.column != 2))
        return false;
    const bool kingside = to.column == 6;
    if (castling.find(OfSide(kingside ? 'K' : 'Q', whiteToMove)) == std::string::npos ||
        board.At(PgnSquare{kingside ? 7 : 0, home}) != OfSide('R', whiteToMove))
        return false;
    for (int column = kingside ? 5 : 1; column <= (kingside ? 6 : 3); ++column)
        if (board.At(PgnSquare{column, home}) != '.')
            return false;
    // The king may not castle out of, through or into check.
    for (int column = 4; column != to.column + (kingside ? 1 : -1); column += kingside ? 1 : -1)
        if (SquareAttacked(board, PgnSquare{column, home}, !whiteToMove))
            return false;
    return true;
}

bool CRulesPosition::Legal(PgnSquare from, PgnSquare to, char promotion) const
{
    const char piece = board.At(from);
    const char target = board.At(to);
    if (piece == '.' || IsWhite(piece) != whiteToMove || (target != '.' && IsWhite(target) == whiteToMove))
        return false;
    const char kind = KindOf(piece);
    const bool promoting = kind == 'P' && to.row == (whiteToMove ? 7 : 0);
    // A promotion letter must be given exactly when a pawn reaches its last row, and it may be of
    // either case since KindOf raises it.
    if (promoting != (promotion != 0) || (promoting && !std::strchr("QRBN", KindOf(promotion))))
        return false;
    if (kind == 'P') {
        const int forward = whiteToMove ? 1 : -1;
        const int dc = std::abs(to.column - from.column);
        // A white pawn e2 to e4 passes with from.row 1, to.row 3 = 1 + 2 and e3 empty; a single
        // step needs only the target empty.
        const bool push = dc == 0 && target == '.' &&
                          (to.row == from.row + forward ||
                           (from.row == (whiteToMove ? 1 : 6) && to.row == from.row + 2 * forward &&
                            board.At(PgnSquare{from.column, from.row + forward}) == '.'));
        // A diagonal step to an empty square passes only when it is the recorded en passant
        // square.
        const bool capture =
            dc == 1 && to.row == from.row + forward && (target != '.' || (enPassant && to == *enPassant));
        if (!push && !capture)
            return false;
    } else if (kind == 'K' && std::abs(to.column - from.column) == 2) {
        if (!CanCastle(from, to))
            return false;
    } else if (!Reaches(from, to)) {
        return false;
    }
    // The move is played on a copy, so this const test leaves the position untouched.
    CRulesPosition after = *this;
    after.Apply(from, to, promotion);
    return !KingInCheck(after.board, whiteToMove);
}

// Apply trusts its caller: Play runs Legal before it, and the move is not checked again here.
void CRulesPosition::Apply(PgnSquare from, PgnSquare to, char promotion)
{
    const char piece = board.At(from);
    const char kind = KindOf(piece);
    if (kind == 'K' && std::abs(to.column - from.column) == 2) {
        const bool kingside = to.column > from.column;
        // Castling moves the rook too: h to f kingside, a to d queenside.
        board.At(PgnSquare{kingside ? 5 : 3, from.row}) = board.At(PgnSquare{kingside ? 7 : 0, from.row});
        board.At(PgnSquare{kingside ? 7 : 0, from.row}) = '.';
    }
    // A pawn that changes column onto an empty square can only be taking en passant: white e5 to
    // d6 removes the pawn on d5.
    if (kind == 'P' && to.column != from.column && board.At(to) == '.')
        board.At(PgnSquare{to.column, from.row}) = '.';  // taken en passant
    board.At(to) = promotion ? OfSide(KindOf(promotion), whiteToMove) : piece;
    board.At(from) = '.';
    DropCastlingRights(castling, from);
    DropCastlingRights(castling, to);
    enPassant.reset();
    // After a double step the square passed over is recorded: e2 to e4 gives row (1 + 3) / 2 = 2,
    // which is e3.
    if (kind == 'P' && std::abs(to.row - from.row) == 2)
        enPassant = PgnSquare{from.column, (from.row + to.row) / 2};
    if (!whiteToMove)
        ++moveNumber;
    whiteToMove = !whiteToMove;
}

// Tries every from and to pair through Legal, so it stops at the first legal move and costs at
// most 64 by 64 tests.
bool CRulesPosition::HasLegalMove() const
{
    for (int fromIndex = 0; fromIndex < 64; ++fromIndex) {
        const PgnSquare from{fromIndex % 8, fromIndex / 8};
        const char piece = board.At(from);
        if (piece == '.' || IsWhite(piece) != whiteToMove)
            continue;
        for (int toIndex = 0; toIndex < 64; ++toIndex) {
            const PgnSquare to{toIndex % 8, toIndex / 8};
            // A promotion is tried as a queen only: every promotion piece fills the same square,
            // so whether the king is left in check is the same for all four.
            const bool promoting = KindOf(piece) == 'P' && (to.row == 0 || to.row == 7);
            if (Legal(from, to, promoting ? 'Q' : 0))
                return true;
        }
    }
    return false;
}

// The notation before the check sign: castling, the piece with as much of its square as tells it from
// another of its kind that could go there too, the capture, the target and the promotion.
std::string CRulesPosition::Notation(PgnSquare from, PgnSquare to, char promotion) const
{
    const char piece = board.At(from);
    const char kind = KindOf(piece);
    if (kind == 'K' && std::abs(to.column - from.column) == 2)
        return to.column == 6 ? "O-O" : "O-O-O";
    const bool capture = board.At(to) != '.' || (kind == 'P' && to.column != from.column);
    std::string text;
    if (kind == 'P') {
        if (capture)
            text = std::string(1, static_cast<char>('a' + from.column)) + "x";
        text += to.Name();
        if (promotion)
            text += std::string("=") + KindOf(promotion);
        return text;
    }
    // Rivals are other pieces of the same letter that could legally go to the same square.
    bool rival = false, sameColumn = false, sameRow = false;
    for (int index = 0; index < 64; ++index) {
        const PgnSquare other{index % 8, index / 8};
        if (other == from || board.At(other) != piece || !Legal(other, to, 0))
            continue;
        rival = true;
        sameColumn = sameColumn || other.column == from.column;
        sameRow = sameRow || other.row == from.row;
    }
    text = std::string(1, kind);
    // Knights on b1 and f1 to d2 give Nbd2; rooks on a1 and a5 to a3 share a column and give R1a3;
    // a rival in the column and another in the row give both, as in Qa1c3.
    if (rival && (!sameColumn || sameRow))
        text += static_cast<char>('a' + from.column);
    if (rival && sameColumn)
        text += static_cast<char>('1' + from.row);
    return text + (capture ? "x" : "") + to.Name();
}

// The move is in coordinates, "e2e4" or "e7e8q"; the fifth letter is raised to upper case.
bool CRulesPosition::Play(const std::string& move, std::string& san)
{
    PgnSquare from, to;
    if ((move.size() != 4 && move.size() != 5) || !ParsePgnSquare(move, 0, from) || !ParsePgnSquare(move, 2, to))
        return false;
    const char promotion = move.size() == 5 ? KindOf(move[4]) : 0;
    if (!Legal(from, to, promotion))
        return false;
    // The notation is made before Apply, since it reads the target square and the rivals in the
    // position before the move.
    san = Notation(from, to, promotion);
    Apply(from, to, promotion);
    // After Apply the side to move is the opponent: in check with no legal reply is mate, marked
    // with #.
    if (KingInCheck(board, whiteToMove))
        san += HasLegalMove() ? "+" : "#";
    return true;
}
