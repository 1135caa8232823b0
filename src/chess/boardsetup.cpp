// Board setup: the starting position. Creates the camera, the fourteen models and every scene object
// (owned by the hub), fills the two piece lists; uses the start position of chess/startposition.h, the
// model table of app/scenefacts.h, the model loader and the scene object.
#include "app/chessscene.h"
#include "app/scenefacts.h"

#include "chess/object3d.h"
#include "chess/startposition.h"
#include "model/imagedecoder.h"
#include "model/modelloader.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace scenefacts;

// Folder and file are separated by a backslash, as the models have always been named.
std::string ModelPath(ModelIndex model)
{
    return std::string("models\\") + kModelFiles[model].name + ".3ds";
}

struct StartSquare {
    int row;
    char column;
};

// The pieces' squares in creation order: the pawns column by column, White's before Black's; then the
// back rows kind by kind as the kinds first stand from column a (rooks, knights, bishops, queens, kings),
// White's before Black's.
std::vector<StartSquare> CreationOrder()
{
    std::vector<StartSquare> order;
    for (char column = 'a'; column <= 'h'; ++column)
        for (const int row : {kWhitePawnRow, kBlackPawnRow})
            order.push_back({row, column});
    for (const char* kind = kBackRankOrder; *kind != '\0'; ++kind) {
        if (std::strchr(kBackRankOrder, *kind) != kind)
            continue;  // its squares came with the kind's first one
        for (const int row : {kWhiteBackRow, kBlackBackRow})
            for (char column = 'a'; column <= 'h'; ++column)
                if (kBackRankOrder[column - 'a'] == *kind)
                    order.push_back({row, column});
    }
    return order;
}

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

}  // namespace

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

    for (const StartSquare& square : CreationOrder()) {
        const char letter = StartPieceAt(square.row, square.column);
        C3DObject* piece = AddPiece(letter);
        piece->PlaceAt(square.row, square.column);
        (std::isupper(static_cast<unsigned char>(letter)) ? whitePieces : blackPieces).push_back(piece);
    }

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
