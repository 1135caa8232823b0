// A hub with its starting position, for playback tests: SetupBoard run in a temporary working folder that
// holds small fixture models and the given game plan. Uses the real hub, objects and model loader.
#pragma once

#include "app/chessscene.h"

#include <map>
#include <string>
#include <vector>

// A rectangle in a model's x-z plane (y = 0), which a scene object stands upright: model z becomes height.
struct QuadMesh {
    float x0, z0, x1, z1;
};

// Writes a 3DS file of one untextured mesh per rectangle, two triangles each, and no nodes. True when written.
bool WriteQuadModel(const std::string& path, const std::vector<QuadMesh>& meshes);
// The fourteen model files the board setup loads, each one small rectangle, into the folder.
void WriteFixtureModels(const std::string& folder);

class PlaybackBoard {
public:
    // Needs a GL context (made here if there is none). The working folder is restored before returning.
    explicit PlaybackBoard(const std::string& gamePlanText);
    // The same in a folder with no gameplan.txt at all.
    struct NoGamePlan {};
    explicit PlaybackBoard(NoGamePlan);

    CChessScene scene;

    // Every visible piece by its square ("e4"; off the board too, "e9"), as its kind in the letters of
    // a FEN board: PNBRQK for white, pnbrqk for black. The kind is the one of the model the piece uses.
    std::map<std::string, char> Occupancy() const;
    // The same from the board part of a FEN.
    static std::map<std::string, char> FromFen(const std::string& fen);

private:
    PlaybackBoard(const std::string* gamePlanText);

    std::map<const C3DModel*, char> kindOfModel;
};

// The squares as a FEN board, rank 8 first, for messages.
std::string BoardText(const std::map<std::string, char>& occupancy);
