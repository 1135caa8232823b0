// The chessboard and the sky box: their meshes and their textures.
#pragma once

#include <string>
#include <vector>

#include "file3ds.h"

// Board geometry in model units; the playing surface lies in the plane z = 0.
constexpr double kBoardHalf = 9.9;  // the 8 x 8 squares span -9.9 .. 9.9 in x and y
constexpr double kSquare = 2.475;
constexpr double kFrameOuter = 11.3;  // the frame around the squares reaches this far
constexpr double kSkyHalf = 60.0;     // half the edge of the sky cube

// Each writes its textures into `folder` and returns the meshes and materials of its model;
// an empty mesh list means a texture could not be written.
struct ModelContent {
    std::vector<MaterialSpec> materials;
    std::vector<MeshSpec> meshes;
};

ModelContent MakeBoard(const std::string& folder);
ModelContent MakeSkyBox(const std::string& folder);
