// The board of PGN reading: FEN placement in and out, square names and move numbers.
#include "pgn/board.h"

#include "chess/startposition.h"

#include <cstring>
#include <sstream>

// The default board holds the start position, so its placement plus these fixed fields gives the
// standard initial FEN.
std::string InitialFen()
{
    return CPgnBoard().Placement() + " w KQkq - 0 1";
}

std::string PgnSquare::Name() const
{
    return std::string(1, static_cast<char>('a' + column)) + static_cast<char>('1' + row);
}

bool ParsePgnSquare(const std::string& text, size_t at, PgnSquare& square)
{
    // The size test comes first, so both characters exist before they are read; at the last
    // character or beyond, the answer is false.
    if (at + 1 >= text.size() || text[at] < 'a' || text[at] > 'h' || text[at + 1] < '1' || text[at + 1] > '8')
        return false;
    square.column = text[at] - 'a';
    square.row = text[at + 1] - '1';
    return true;
}

std::string MoveNumberText(long long moveNumber, bool whiteToMove)
{
    // For example, 23 with Black to move gives "23... ".
    return std::to_string(moveNumber) + (whiteToMove ? ". " : "... ");
}

namespace {

// The placement field into cells[row][column], row 0 being row 1; false unless it is eight full rows.
bool ParsePlacement(const std::string& placement, char (&cells)[8][8])
{
    // FEN lists row 8 first, so filling starts at index 7 and steps down at each slash.
    int row = 7;
    int column = 0;
    for (const char c : placement) {
        if (c == '/') {
            // A slash needs a full row before it and a row left below; a ninth row fails here.
            if (column != 8 || row == 0)
                return false;
            --row;
            column = 0;
        } else if (c >= '1' && c <= '8' && column + (c - '0') <= 8) {
            for (int i = 0; i < c - '0'; ++i)
                cells[row][column++] = '.';
        } else if (c != '\0' && std::strchr("PNBRQKpnbrqk", c) && column < 8) {
            cells[row][column++] = c;
        } else {
            return false;
        }
    }
    // Only eight full rows end at row 0, column 8; an empty placement stays at row 7 and fails.
    return row == 0 && column == 8;
}

}  // namespace

CPgnBoard::CPgnBoard()
{
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            cells[row][column] = StartPieceAt(row + 1, static_cast<char>('a' + column));
}

bool CPgnBoard::SetFen(const std::string& fen)
{
    std::istringstream fields(fen);
    std::string placement, side, castling, enPassant;
    long long halfMoves = 0;
    long long moveNumber = 1;
    // A number too large for 64 bits reads as the largest one, which the bound refuses.
    fields >> placement >> side >> castling >> enPassant >> halfMoves >> moveNumber;

    // Parsing into a local array means a refused FEN never leaves a half-written board.
    char parsed[8][8];
    if (!ParsePlacement(placement, parsed) || moveNumber > kMaxFenMoveNumber) {
        *this = CPgnBoard();
        return false;
    }
    std::memcpy(cells, parsed, sizeof cells);
    // Anything but "b", even a missing field, means White moves first.
    whiteFirst = side != "b";
    // A move number of 0 or less becomes 1.
    firstMoveNumber = moveNumber > 0 ? moveNumber : 1;
    return true;
}

std::string CPgnBoard::Placement() const
{
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int c = 0; c < 8; ++c) {
            // Empty squares are counted and written as one digit before the next piece or at the
            // row's end: "..P....." becomes "2P5".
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
