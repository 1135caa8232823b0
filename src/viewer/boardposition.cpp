// Setting a position on the hub: the pieces, their models and squares. Uses the hub's piece models and
// lists and the PGN board for reading the FEN; owns no piece.
#include "viewer/boardposition.h"

#include "app/chessscene.h"
#include "app/scenefacts.h"
#include "chess/object3d.h"
#include "pgn/board.h"

#include <cctype>

CBoardPosition::CBoardPosition(CChessScene& hub) : scene(hub)
{
    pieces.assign(scene.whitePieces.begin(), scene.whitePieces.end());
    pieces.insert(pieces.end(), scene.blackPieces.begin(), scene.blackPieces.end());
}

bool CBoardPosition::Show(const std::string& fen)
{
    CPgnBoard board;
    if (!board.SetFen(fen))
        return false;
    scene.whitePieces.clear();
    scene.blackPieces.clear();
    scene.movingPiece = nullptr;
    scene.capturedPiece = nullptr;
    size_t used = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const char letter = board.At(PgnSquare{column, row});
            if (letter == '.')
                continue;
            if (used == pieces.size())
                pieces.push_back(scene.AddPiece(letter));
            C3DObject* piece = pieces[used++];
            piece->Reset();
            piece->SetModel(scene.PieceModel(letter));
            piece->SetScale(scenefacts::kPieceScale);
            piece->PlaceAt(row + 1, static_cast<char>('a' + column));
            (std::isupper(static_cast<unsigned char>(letter)) ? scene.whitePieces : scene.blackPieces)
                .push_back(piece);
        }
    }
    return true;
}
