// The viewer's text over the scene: the game's players, event and date, the last move with the ones
// before and after it, the state of the replay (paused, speed, the result at the end), and on request
// the list of keys. Drawn on shaded panels so it reads over sky and board, in the program's font at a size
// that follows the window's height; a line too long for the window is shortened with an ellipsis.
#pragma once

#include "render/textrenderer.h"

#include <memory>
#include <string>
#include <vector>

class CReplay;

class CCaptions {
public:
    // With a font of its own, or drawing with the viewer's (which must outlive the captions).
    explicit CCaptions(const CReplay& replay);
    CCaptions(const CReplay& replay, CTextRenderer& sharedFont);

    // Draws over the finished frame in a window of that size, in an overlay pass of its own; leaves the
    // GL state as it found it.
    void Draw(int width, int height);
    // The same inside an overlay pass already set up (COverlayPass) for that window size.
    void DrawInPass(int width, int height);
    // Makes the texts again at the next Draw, after the replay's game was replaced in place.
    void Refresh() { texts.made = false; }

    bool showKeys = false;
    // The position's comment under the moves; a recording leaves it out unless asked for it.
    bool showComments = true;
    // The state line's pause, speed and pace; a recording shows them only beside the frame rate.
    bool showPlayback = true;
    // A followed game's state ("live, last move 12 s ago"), first on the state line; Refresh after a change.
    std::string followState;
    // A short notice of the viewer's own ("position copied", why a file did not open), after the follow
    // state; Refresh after a change.
    std::string notice;
    // The engine's analysis (E): its line under the state line ("Stockfish 15.1, depth 20: +0.31   1. e4 e5"),
    // or why there is none; its figure and White's share of the bar, in place of the file's [%eval] while
    // the figure is not empty. Refresh after a change.
    std::string engineLine;
    std::string engineFigure;
    float engineShare = 0.5f;

    // The text's pixel size in a window of that size.
    static int TextSize(int windowWidth, int windowHeight);
    // The height of the game's panel at the bottom of a window of that size, as Draw makes it now.
    int PanelHeight(int width, int height);
    // The game panel's lines as Draw shows them in a window of that size (players, moves, the comment's
    // lines and the state when there are some), and the key list's.
    std::vector<std::string> ShownLines(int width, int height);
    std::vector<std::string> ShownKeyLines(int width, int height);

    // The texts, for the tests and the recorder: "Byrne, Donald - Fischer, Robert James, Third
    // Rosenwald Trophy, 1956.10.17" (with each player's clock after the name when the game has clocks:
    // "Carlsen, Magnus (1:02:03) - Nakamura, Hikaru (58:40)"); "22. Kf1   22... Nc3+   23. Kg1" (NAGs as
    // their signs: "17. Qb3!!"); "Paused, speed x2"; the result.
    std::string HeaderLine() const;
    std::string PreviousMove() const;  // "" when none
    std::string LastMove() const;      // "" at the start
    std::string NextMove() const;      // "" at the end
    std::string StateLine() const;
    static const std::vector<std::string>& KeyLines();
    // A comment is shown in at most this many lines under the moves; the move list has all of it.
    static constexpr size_t kCommentLines = 3;

private:
    // The drawn texts, fitted to the window, and the replay state and window size they were made for.
    struct Texts {
        bool made = false;
        size_t ply = 0;
        bool paused = false;
        float speed = 0.0f;
        bool over = false;
        bool clockPace = false;
        long runningClock = -1;
        bool comments = true;
        bool playback = true;
        int width = 0;
        int height = 0;
        // The sizes, in pixels: the font's em, the panels' padding, from one baseline to the next.
        int size = 0;
        int padding = 0;
        int lineHeight = 0;
        int ascent = 0;
        std::string header;
        std::string before;  // the move before the last, with the gap after it; "" when none
        std::string last;    // the last move, or "start position"
        std::string after;   // the gap and the next move; "" when none
        std::string state;
        // The engine's line, fitted; "" without analysis.
        std::string engine;
        std::vector<std::string> comment;  // the position's comment, wrapped: at most kCommentLines
        std::string eval;                  // the last move's evaluation; "" when it has none
        float evalShare = 0.5f;            // White's share of the evaluation bar
        std::vector<std::string> keys;
        int headerWidth = 0;
        int moveLineWidth = 0;
        int stateWidth = 0;
        int engineWidth = 0;
        int keysWidth = 0;
    };

    std::string MoveText(size_t ply) const;  // "23... Qxd5+"
    long RunningClockText() const;
    const Texts& CurrentTexts(int width, int height);
    void FitMoveLine(int maxWidth);
    void DrawText(const std::string& text, int x, int y, float grey);
    void DrawMoveLine(int width, int y);
    void DrawKeys(int width, int height);
    void DrawEvalBar(int panelTop);

    const CReplay& replay;
    std::unique_ptr<CTextRenderer> ownFont;  // null when drawing with the viewer's
    CTextRenderer& font;
    Texts texts;
};

// "White wins", "Black wins", "Draw" or "Game not finished", from a PGN result.
std::string ResultInWords(const std::string& result);
