// The move list: a panel on the right of the window, from its top down to the captions' panel, with the
// whole game as a reader of annotated games expects it - the main line numbered in two columns (number,
// White's move, Black's move; "23..." where a row starts with Black's), NAG signs right after their move,
// comments under their move in a dimmer colour, variations indented in parentheses (deeper for deeper
// ones), everything wrapped to the panel's width. The current move of the line shown is highlighted and
// kept in view; the wheel scrolls the panel; a click names the move under the mouse.
//
// The layout is made once per game, line and window size and kept as pieces of text drawn in one batch,
// so that a frame with the list allocates nothing.
#pragma once

#include "pgn/game.h"
#include "render/textrenderer.h"

#include <optional>
#include <string>
#include <vector>

class CReplay;

// A rectangle in window pixels, y down; right and bottom excluded.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A move of the list as the viewer goes there: the line the path names at the position after its first
// `ply` plies (what CViewer::ShowLine takes).
struct ListedMove {
    PgnLinePath path;
    size_t ply = 0;

    bool operator==(const ListedMove& other) const { return path == other.path && ply == other.ply; }
};

class CMoveList {
public:
    // Lists the game and highlights where the replay stands on the line the path names; all four outlive
    // the list, which follows what they hold now (Refresh after the game or the line changed).
    CMoveList(const PgnGame& fileGame, const PgnLinePath& linePath, const CReplay& replay, CTextRenderer& font);

    // Shown unless L hid it; by default only in a window at least kDefaultWidth pixels wide.
    static constexpr int kDefaultWidth = 1000;
    bool Shown(int windowWidth) const { return shownByUser.value_or(windowWidth >= kDefaultWidth); }
    void Toggle(int windowWidth) { shownByUser = !Shown(windowWidth); }
    void Show(bool shown) { shownByUser = shown; }

    // Lays the list out again at the next use, after the game or the line shown changed.
    void Refresh() { layout.made = false; }

    // The panel in a window of that size whose bottom `bottomHeight` pixels the captions take.
    PixelRect Panel(int width, int height, int bottomHeight);
    // Draws the panel inside an overlay pass (COverlayPass) of that window size.
    void DrawInPass(int width, int height, int bottomHeight);
    // The wheel over the panel: `steps` rows down (up when negative), within the list.
    void Scroll(int steps, int width, int height, int bottomHeight);
    // The move whose text is at that window pixel, if any.
    std::optional<ListedMove> MoveAt(int x, int y, int width, int height, int bottomHeight);

    // For the tests: where the list shows the position after `ply` plies of the line `path` (the move
    // that makes it; for a ply the line shares with a line it branches from, that line's move), in window
    // pixels as the panel is scrolled now; nothing when the move is not in the list or scrolled out.
    std::optional<PixelRect> MoveRect(const PgnLinePath& path, size_t ply, int width, int height,
                                      int bottomHeight);
    // The rows of text as laid out, top to bottom, each row's pieces joined by a space; the highlighted
    // move and the text size.
    std::vector<std::string> Rows(int width, int height, int bottomHeight);
    std::optional<PixelRect> HighlightRect(int width, int height, int bottomHeight);
    static int TextSize(int windowWidth, int windowHeight);

private:
    // A move's place in the list: its line (the path from the main line) and its index in that line's own
    // plies; its box in list pixels (y from the list's top, before scrolling).
    struct MoveBox {
        PgnLinePath path;
        size_t index = 0;
        PixelRect box;
    };
    struct Layout {
        bool made = false;
        const PgnGame* game = nullptr;
        size_t plies = 0;
        int width = 0;
        int height = 0;
        int bottomHeight = 0;
        PixelRect panel;
        int size = 0;
        int padding = 0;
        int lineHeight = 0;
        int ascent = 0;
        int contentHeight = 0;
        std::vector<TextPiece> pieces;  // in rows, top to bottom
        std::vector<MoveBox> moves;
        // The current move, found again when the replay's ply or the line changes.
        size_t currentPly = 0;
        PgnLinePath currentPath;
        int current = -1;  // index into moves, -1 at the start of the game
        int scroll = 0;    // list pixels above the panel's view
    };
    class Builder;

    Layout& CurrentLayout(int width, int height, int bottomHeight);
    void FindCurrent();
    int ViewHeight() const;
    void KeepInView(const PixelRect& box);
    int FindMove(const PgnLinePath& path, size_t ply) const;
    PixelRect OnScreen(const PixelRect& box) const;

    const PgnGame& game;
    const PgnLinePath& linePath;
    const CReplay& replay;
    CTextRenderer& font;
    std::optional<bool> shownByUser;
    Layout layout;
};

// The ply within the line the path names that a move of the path's last line at `index` of its own
// plies brings the line to: the plies taken before each branch, plus index + 1.
size_t PlyInLine(const PgnLinePath& path, size_t index);
