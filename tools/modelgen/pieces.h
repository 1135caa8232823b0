// The twelve chess pieces' shapes: a Staunton set, turned on the lathe, with a carved knight.
// Each stands on z = 0, centred on the origin, facing +x; model units are world units before the
// scene's 1.2 scale.
#pragma once

#include "solid.h"

enum class PieceKind { Pawn, Rook, Knight, Bishop, Queen, King };

Solid PieceSolid(PieceKind kind);

// The band of each piece texture kept dark for slits, eyes and the knight's mouth.
constexpr double kShadowBandTop = 0.0625;   // v below this is the dark band
constexpr double kWoodBottom = 0.125;       // turned surfaces use v from here to 1
