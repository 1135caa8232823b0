// G: going to a move by its number. G starts the typing; digits, then Enter: "23" goes to after White's
// 23rd move, "23..." or "23b" to after Black's; Backspace edits, ESC cancels the typing (not the program).
// What is typed shows in a small box above the captions, and so does a short message when the line has
// no such move.
#pragma once

#include "pgn/game.h"
#include "render/textrenderer.h"

#include <optional>
#include <string>

class CMoveEntry {
public:
    explicit CMoveEntry(CTextRenderer& font);

    enum class Answer { Typing, Cancelled, Entered };

    bool Typing() const { return typing; }
    void Start();
    // A key while typing; on Entered, Text() is what was typed.
    Answer Key(unsigned char key);
    const std::string& Text() const { return text; }
    // A line shown in the box for a few seconds of the frames' time.
    void ShowMessage(const std::string& message);
    void Update(float fps);

    // The box, when there is one, inside an overlay pass of that window size, above its bottom
    // `bottomHeight` pixels.
    void DrawInPass(int width, int height, int bottomHeight);
    // What the box shows now ("" when no box): "Go to move: 23_" or the message.
    const std::string& BoxText() const { return box; }

    static constexpr float kMessageSeconds = 3.0f;

private:
    void Compose();

    CTextRenderer& font;
    bool typing = false;
    std::string text;
    std::string box;
    float messageLeft = 0.0f;  // seconds the message stays
};

// The ply after the typed move in the game: "23" or "23." White's 23rd move, "23...", "23\u2026" or "23b"
// Black's; nothing when the text is no move number or the game has no such move.
std::optional<size_t> PlyAfterMove(const PgnGame& game, const std::string& typed);
