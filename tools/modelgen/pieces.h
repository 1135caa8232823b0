// The twelve chess pieces' shapes: a Staunton set, turned on the lathe, with a carved knight.
// Each stands on z = 0, centred on the origin, facing +x; model units are world units before the
// scene's 1.2 scale.
#pragma once

#include "solid.h"

enum class PieceKind { Pawn, Rook, Knight, Bishop, Queen, King };

Solid PieceSolid(PieceKind kind);

// Texture rows of the piece images: a dark band at the bottom for slits and eyes, wood above it.
// Gaps keep the wrap-around and the smaller mipmap levels from mixing the two.
constexpr double kShadowBandTop = 0.0625;  // v below this is the dark band
constexpr double kWoodBottom = 0.16;       // surfaces use v from here ...
constexpr double kWoodTop = 0.94;          // ... to here
