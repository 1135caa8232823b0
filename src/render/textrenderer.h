// The program's text: a scalable font (DejaVu Sans, found through fontconfig) rasterised by FreeType into
// a glyph atlas as the glyphs are met, at any pixel size, and drawn as one batch of textured quads per
// line. Text is UTF-8, or Latin-1 where it is not well-formed UTF-8 (PGN's own character set); every code
// point the font covers shows (Cyrillic, Greek, accented Latin), a control character or one the font
// lacks as '?'. A glyph costs one allocation when first met, so text measured before it is drawn (as the
// captions do when they make their lines) draws without allocating.
//
// Without a font (fontconfig finds none, or FreeType cannot read it) the renderer says so once on
// standard error and falls back to GLUT's 18-pixel Helvetica (CBitmapText): Latin-1 only, one size
// whatever the size asked, "..." for the ellipsis. Owns the FreeType library and face; the atlas texture,
// made on the first Draw in the context current then, goes with that context.
#pragma once

#include "render/bitmaptext.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

struct TextColour {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
};

// A piece of text placed in a batch: the pen's start and the baseline, in window pixels with y down.
struct TextPiece {
    std::string text;
    int x = 0;
    int y = 0;
    TextColour colour;
};

class CTextRenderer {
public:
    // The font fontconfig chooses for the family; looked up and opened on first use.
    explicit CTextRenderer(std::string family = "DejaVu Sans");
    ~CTextRenderer();
    CTextRenderer(const CTextRenderer&) = delete;
    CTextRenderer& operator=(const CTextRenderer&) = delete;

    // False when no font could be opened and the bitmap text stands in.
    bool HasFont();
    // The font's file, "" without one.
    const std::string& FontFile();
    // Whether the font has a glyph of its own for the code point (false without a font).
    bool Covers(unsigned codePoint);

    // Width in pixels of the text as Draw sets it at the pixel size (the font's em).
    int Width(const std::string& text, int pixelSize);
    // The font's ascent above the baseline, descent below it and line spacing, in whole pixels.
    int Ascent(int pixelSize);
    int Descent(int pixelSize);
    int LineHeight(int pixelSize);
    // The text when it is at most maxWidth pixels wide; else its longest start that fits with the
    // ellipsis after it (spaces and commas before the ellipsis dropped); "" when not even the ellipsis fits.
    std::string Fit(const std::string& text, int pixelSize, int maxWidth);
    // The text broken into lines at most maxWidth pixels wide, at spaces (a word too long for a line is
    // broken where it must be), at most maxLines of them: when text is left over, the last line ends in
    // the ellipsis. No line starts or ends with a space.
    std::vector<std::string> Wrap(const std::string& text, int pixelSize, int maxWidth, size_t maxLines);

    // Draws the text, pen starting at x, baseline at y, on a projection of window pixels with y down,
    // blended over what is there. Needs a current GL context; leaves GL state as it found it.
    void Draw(const std::string& text, int pixelSize, int x, int y, const TextColour& colour);
    // The pieces [first, first + count) in one batch, each moved down by offsetY pixels, as Draw would
    // draw them one by one; allocates nothing once their glyphs are in the atlas.
    void Draw(const TextPiece* first, size_t count, int pixelSize, int offsetY);

private:
    // A glyph at one size: where its bitmap sits against the pen and the baseline, and in the atlas.
    struct Glyph {
        int advance = 0;
        int left = 0;  // from the pen to the bitmap's left edge
        int top = 0;   // from the baseline up to the bitmap's top edge
        int width = 0;
        int height = 0;
        int atlasX = 0;
        int atlasY = 0;
    };
    struct Metrics {
        int ascent = 0;
        int descent = 0;
        int lineHeight = 0;
    };

    bool Open();
    const Glyph& GlyphOf(unsigned codePoint, int pixelSize);
    // The advance of the character at text[i], moving i past it.
    int Advance(const std::string& text, size_t& i, int pixelSize);
    Glyph Rasterise(unsigned codePoint, int pixelSize);
    bool Place(Glyph& glyph);
    bool UploadAtlas();
    // The text's quads, inside glBegin(GL_QUADS) with the atlas bound.
    void SendQuads(const std::string& text, int pixelSize, int x, int y);
    // The GL state of a batch of quads set, the atlas uploaded; false (state pushed all the same) when
    // the atlas cannot be made. EndBatch pops what BeginBatch pushed.
    bool BeginBatch();
    void EndBatch();
    const Metrics& MetricsAt(int pixelSize);
    const std::string& Ellipsis();

    std::string family;
    std::string fontFile;
    bool opened = false;
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    CBitmapText bitmapText;

    std::unordered_map<std::uint64_t, Glyph> glyphs;  // by pixel size and code point
    std::unordered_map<int, Metrics> metrics;

    // The atlas: one byte of coverage a texel, filled in shelves; its height doubles when it is full.
    std::vector<unsigned char> atlas;
    int atlasHeight = 0;
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
    int dirtyTop = 0;  // rows [dirtyTop, dirtyBottom) changed since the last upload
    int dirtyBottom = 0;
    unsigned texture = 0;
    int textureHeight = 0;
};
