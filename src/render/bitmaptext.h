// Text in GLUT's 18-pixel Helvetica, drawn from a texture. The font's glyphs are drawn once, with GLUT's
// own bitmap calls, into an atlas; a line of text is then one batch of textured quads with the same
// pixels. On a software renderer a bitmap call per letter costs more than the rest of the overlay.
// Text is UTF-8, or Latin-1 where it is not well-formed UTF-8 (PGN's own character set); what the font
// has no glyph for shows as '?'. Owns the atlas texture, made on the first Draw.
#pragma once

#include <string>
#include <vector>

class CBitmapText {
public:
    CBitmapText() = default;
    CBitmapText(const CBitmapText&) = delete;
    CBitmapText& operator=(const CBitmapText&) = delete;

    // Width in pixels of the text as Draw sets it.
    static int Width(const std::string& text);
    // The font's characters (Latin-1 code points) the text is drawn with.
    static std::vector<unsigned char> Glyphs(const std::string& text);

    // Draws the text in the current colour, pen starting at x, baseline at y, on a projection of window
    // pixels with y down. Needs a current GL context; leaves GL state as it found it. False when the
    // atlas could not be made (nothing is drawn then).
    bool Draw(const std::string& text, int x, int y);

private:
    bool MakeAtlas();

    unsigned texture = 0;
    bool failed = false;
};
