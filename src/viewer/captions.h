// The viewer's text over the scene: the game's players, event and date, the last move with the ones
// before and after it, the state of the replay (paused, speed, the result at the end), and on request
// the list of keys. Drawn on shaded panels so it reads over sky and board, in GLUT's bitmap font from an
// atlas.
#pragma once

#include "render/bitmaptext.h"

#include <string>
#include <vector>

class CReplay;

class CCaptions {
public:
    explicit CCaptions(const CReplay& replay);

    // Draws over the finished frame in a window of that size; leaves the GL state as it found it.
    void Draw(int width, int height);

    bool showKeys = false;

    // The texts, for the tests and the recorder: "Byrne, Donald - Fischer, Robert James, Third
    // Rosenwald Trophy, 1956.10.17"; "22. Kf1   22... Nc3+   23. Kg1"; "Paused, speed x2"; the result.
    std::string HeaderLine() const;
    std::string PreviousMove() const;  // "" when none
    std::string LastMove() const;      // "" at the start
    std::string NextMove() const;      // "" at the end
    std::string StateLine() const;
    static const std::vector<std::string>& KeyLines();

private:
    // The drawn texts and the replay state they were made for.
    struct Texts {
        bool made = false;
        size_t ply = 0;
        bool paused = false;
        float speed = 0.0f;
        bool over = false;
        std::string header;
        std::string before;  // the move before the last, with the gap after it; "" when none
        std::string last;    // the last move, or "start position"
        std::string after;   // the gap and the next move; "" when none
        std::string state;
        int moveLineWidth = 0;
    };

    std::string MoveText(size_t ply) const;  // "23... Qxd5+"
    const Texts& CurrentTexts();
    void DrawText(const std::string& text, int x, int y, float grey);
    void DrawMoveLine(const Texts& texts, int width, int y);

    const CReplay& replay;
    CBitmapText font;
    Texts texts;
};

// "White wins", "Black wins", "Draw" or "Game not finished", from a PGN result.
std::string ResultInWords(const std::string& result);
