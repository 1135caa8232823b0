// Puts the hub's pieces on a position at once: every piece of a FEN placement on its square, drawn with
// the model of its kind. Reuses the pieces it was given or made before (the hub owns them all), so
// jumping through a game allocates nothing once every kind has been seen.
#pragma once

#include <string>
#include <vector>

class CChessScene;
class C3DObject;

class CBoardPosition {
public:
    explicit CBoardPosition(CChessScene& scene);

    // Replaces both piece lists by the placement's pieces (white list, black list; row 1 first) and
    // clears any move in progress. False, changing nothing, when the placement cannot be read.
    bool Show(const std::string& fen);

private:
    CChessScene& scene;
    std::vector<C3DObject*> pieces;  // every piece ever used, the hub's starting 32 first
};
