// Board setup: the starting position. Creates the camera, the fourteen models and every scene object
// (owned by the hub), fills the two piece lists; uses the model table of app/scenefacts.h, the model
// loader and the scene object.
#include "app/chessscene.h"
#include "app/scenefacts.h"

#include "chess/object3d.h"
#include "model/imagedecoder.h"
#include "model/modelloader.h"

#include <string>

namespace {

using namespace scenefacts;

// Folder and file are separated by a backslash, as the models have always been named.
std::string ModelPath(ModelIndex model)
{
    return std::string("models\\") + kModelFiles[model].name + ".3ds";
}

enum Side { kWhite, kBlack };

struct PieceSetup {
    ModelIndex model;
    int row;
    char column;
    Side side;
};

// Everything but the pawns, in creation order.
const PieceSetup kPieces[] = {
    {kWhiteCastle, 1, 'a', kWhite}, {kWhiteCastle, 1, 'h', kWhite},
    {kBlackCastle, 8, 'a', kBlack}, {kBlackCastle, 8, 'h', kBlack},
    {kWhiteKnight, 1, 'b', kWhite}, {kWhiteKnight, 1, 'g', kWhite},
    {kBlackKnight, 8, 'b', kBlack}, {kBlackKnight, 8, 'g', kBlack},
    {kWhiteBishop, 1, 'c', kWhite}, {kWhiteBishop, 1, 'f', kWhite},
    {kBlackBishop, 8, 'c', kBlack}, {kBlackBishop, 8, 'f', kBlack},
    {kWhiteQueen, 1, 'd', kWhite},  {kBlackQueen, 8, 'd', kBlack},
    {kWhiteKing, 1, 'e', kWhite},   {kBlackKing, 8, 'e', kBlack},
};

// The one place where the model paths meet the file system: a backslash becomes this platform's separator.
std::string PlatformPath(std::string mapped)
{
#ifndef _WIN32
    for (char& c : mapped)
        if (c == '\\')
            c = '/';
#endif
    return mapped;
}

} // namespace

int CChessScene::SetupBoard()
{
    blackPieces.clear();
    whitePieces.clear();

    camera = std::make_unique<CCamera>();
    camera->SetDistance(25);
    camera->SetPitch(30);
    camera->SetYawSpeed(10);

    // A model that cannot be loaded ends the process, before any piece exists. One image decoder
    // serves every texture of the fourteen models.
    models.clear();
    ImageDecoderSession decoding;
    for (int model = 0; model < kModelCount; ++model) {
        models.push_back(std::make_unique<C3DModel>());
        models.back()->Load(PlatformPath(ModelPath(static_cast<ModelIndex>(model))).c_str());
    }

    objects.clear();
    auto createObject = [this](ModelIndex model) {
        objects.push_back(std::make_unique<C3DObject>(models[model].get()));
        return objects.back().get();
    };

    for (char column = 'a'; column <= 'h'; ++column) {
        C3DObject* Pawnw = createObject(kWhitePawn);
        Pawnw->PlaceAt(2, column);
        whitePieces.push_back(Pawnw);
        C3DObject* Pawnb = createObject(kBlackPawn);
        Pawnb->PlaceAt(7, column);
        blackPieces.push_back(Pawnb);
    }
    for (const PieceSetup& setup : kPieces) {
        C3DObject* Piece = createObject(setup.model);
        Piece->PlaceAt(setup.row, setup.column);
        (setup.side == kWhite ? whitePieces : blackPieces).push_back(Piece);
    }

    for (auto chessit = whitePieces.begin(); chessit != whitePieces.end(); ++chessit)
        (*chessit)->SetScale(kPieceScale);
    for (auto chessit = blackPieces.begin(); chessit != blackPieces.end(); ++chessit)
        (*chessit)->SetScale(kPieceScale);

    // Neither placed nor scaled: both stay at the origin, scale 1.
    board = createObject(kChessboard);
    skyBox = createObject(kSkybox);
    return 0;
}

C3DModel* CChessScene::PieceModel(char fenLetter) const
{
    for (size_t index = 0; index < models.size() && index < kModelCount; ++index)
        if (fenLetter != 0 && kModelFiles[index].piece == fenLetter)
            return models[index].get();
    return nullptr;
}

C3DObject* CChessScene::AddPiece(char fenLetter)
{
    objects.push_back(std::make_unique<C3DObject>(PieceModel(fenLetter)));
    objects.back()->SetScale(kPieceScale);
    return objects.back().get();
}
