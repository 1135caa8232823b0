// The program's text on the real renderer with the real font: Cyrillic, Greek and accented Latin drawn
// as the glyphs FreeType itself rasterises from the same font file (not as '?'), and as wide as their
// advances; Latin-1 read as its characters; control characters and code points the font lacks as '?';
// lines shortened with an ellipsis at character boundaries; the atlas keeping its glyphs as it grows;
// the GL state left as found; and without any font, one line on standard error and GLUT's bitmap text.
#include "render/textrenderer.h"

#include "support/capture.h"
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <GL/glew.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kLeft = 40;
constexpr int kBaseline = 300;
const TextColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};

std::string Utf8(const std::u32string& text)
{
    std::string bytes;
    for (const char32_t c : text) {
        const unsigned code = static_cast<unsigned>(c);
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

// Window pixels with y down, as the captions draw, over black.
void BeginOverlay()
{
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kWindowWidth, kWindowHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Ink from 0 to 1 in the rows around the baseline, row by row from the top, over the window's width.
struct Band {
    static constexpr int kAbove = 40;
    static constexpr int kBelow = 16;
    static constexpr int kRows = kAbove + kBelow;
    std::vector<double> ink = std::vector<double>(static_cast<size_t>(kRows) * kWindowWidth, 0.0);

    double& At(int column, int rowFromTop) { return ink[static_cast<size_t>(rowFromTop) * kWindowWidth + column]; }

    // The ink of each column.
    std::vector<double> Columns() const
    {
        std::vector<double> columns(kWindowWidth, 0.0);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kWindowWidth; ++column)
                columns[column] += ink[static_cast<size_t>(row) * kWindowWidth + column];
        return columns;
    }
};

// The band as the window shows it now. Window row r from the top is GL row (height - 1 - r).
Band ReadBand()
{
    const int top = kBaseline - Band::kAbove;
    const std::vector<unsigned char> pixels =
        ReadPixels(0, kWindowHeight - top - Band::kRows, kWindowWidth, Band::kRows);
    Band band;
    for (int row = 0; row < Band::kRows; ++row)
        for (int column = 0; column < kWindowWidth; ++column)
            band.At(column, Band::kRows - 1 - row) =
                pixels[(static_cast<size_t>(row) * kWindowWidth + column) * 3] / 255.0;
    return band;
}

Band DrawnBand(CTextRenderer& font, const std::string& text, int pixelSize, const TextColour& colour = kWhite)
{
    BeginOverlay();
    font.Draw(text, pixelSize, kLeft, kBaseline, colour);
    return ReadBand();
}

// The text as FreeType rasterises it from the font file, glyph after glyph as the program asks for them
// (light hinting, advances rounded to whole pixels), laid over one another as blending lays them.
struct Reference {
    Band band;
    int width = 0;
};

Reference Rasterised(const std::string& fontFile, const std::u32string& text, int pixelSize)
{
    Reference reference;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, fontFile.c_str(), 0, &face), 0) << fontFile;
    if (face == nullptr)
        return reference;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    int pen = kLeft;
    for (const char32_t c : text) {
        EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT), 0);
        const FT_GlyphSlot slot = face->glyph;
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned column = 0; column < slot->bitmap.width; ++column) {
                const int x = pen + slot->bitmap_left + static_cast<int>(column);
                const int y = Band::kAbove - slot->bitmap_top + static_cast<int>(row);
                if (x < 0 || x >= kWindowWidth || y < 0 || y >= Band::kRows)
                    continue;
                const double alpha = slot->bitmap.buffer[row * slot->bitmap.pitch + column] / 255.0;
                double& ink = reference.band.At(x, y);
                ink = alpha + ink * (1.0 - alpha);
            }
        pen += static_cast<int>((slot->advance.x + 32) >> 6);
    }
    reference.width = pen - kLeft;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return reference;
}

// How far a drawn column-ink profile is from a reference, over the reference's ink: the least over a
// shift of up to a pixel either way, so that the measure does not hang on exact placement.
double ProfileDistance(const Band& drawn, const Band& reference)
{
    const std::vector<double> a = drawn.Columns();
    const std::vector<double> b = reference.Columns();
    double total = 0.0;
    for (const double ink : b)
        total += ink;
    double best = 1e9;
    for (int shift = -1; shift <= 1; ++shift) {
        double difference = 0.0;
        for (int column = 1; column + 1 < kWindowWidth; ++column)
            difference += std::fabs(a[column + shift] - b[column]);
        best = std::min(best, difference / total);
    }
    return best;
}

struct ScriptCase {
    const char* name;
    std::u32string text;
    int pixelSize;
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextRendererScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TextRendererScriptTest, DrawsTheGlyphsFreeTypeRasterisesFromTheFont)
{
    EnsureGLContext();
    const ScriptCase& c = GetParam();
    CTextRenderer font;
    ASSERT_TRUE(font.HasFont());
    EXPECT_NE(font.FontFile().find("DejaVuSans"), std::string::npos) << font.FontFile();
    for (const char32_t code : c.text)
        EXPECT_TRUE(font.Covers(code)) << "U+" << std::hex << static_cast<unsigned>(code);

    const Band drawn = DrawnBand(font, Utf8(c.text), c.pixelSize);
    const Reference glyphs = Rasterised(font.FontFile(), c.text, c.pixelSize);
    const Reference questionMarks = Rasterised(font.FontFile(), std::u32string(c.text.size(), U'?'), c.pixelSize);
    EXPECT_LT(ProfileDistance(drawn, glyphs.band), 0.1);
    EXPECT_GT(ProfileDistance(drawn, questionMarks.band), 0.4) << "drawn as question marks";
    EXPECT_EQ(font.Width(Utf8(c.text), c.pixelSize), glyphs.width);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TextRendererScriptTest,
    ::testing::Values(ScriptCase{"cyrillic", U"Ботвинник, Михаил Моисеевич - Таль, Михаил", 18},
                      ScriptCase{"greek", U"Παπαδόπουλος, Γιώργος - Μακρόπουλος, Γεώργιος", 18},
                      ScriptCase{"accented_latin", U"Réti, Richard - Capablanca, José Raúl; Łódź, Čapek", 18},
                      ScriptCase{"cyrillic_smallest", U"Крамник, Владимир", 11},
                      ScriptCase{"greek_largest", U"Κασπάροφ, Γκάρι", 28}),
    ByName());

TEST(TextRendererTest, ReadsLatin1AsItsCharacters)
{
    EnsureGLContext();
    CTextRenderer font;
    const std::string latin1 = "R\xE9ti - Capablanca, Jos\xE9 Ra\xFAl";
    const std::string utf8 = "R\xC3\xA9ti - Capablanca, Jos\xC3\xA9 Ra\xC3\xBAl";
    EXPECT_EQ(DrawnBand(font, latin1, 18).ink, DrawnBand(font, utf8, 18).ink);
    EXPECT_EQ(font.Width(latin1, 18), font.Width(utf8, 18));
}

struct MissingCase {
    const char* name;
    std::string text;
};

void PrintTo(const MissingCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextRendererMissingTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(TextRendererMissingTest, DrawsWhatItCannotShowAsAQuestionMark)
{
    EnsureGLContext();
    CTextRenderer font;
    const std::string text = "a" + GetParam().text + "b";
    EXPECT_EQ(DrawnBand(font, text, 18).ink, DrawnBand(font, "a?b", 18).ink);
    EXPECT_EQ(font.Width(text, 18), font.Width("a?b", 18));
}

INSTANTIATE_TEST_SUITE_P(Characters, TextRendererMissingTest,
                         ::testing::Values(MissingCase{"c0_control", "\x01"}, MissingCase{"delete", "\x7F"},
                                           MissingCase{"c1_control_in_utf8", "\xC2\x85"},
                                           // DejaVu Sans has no Han characters
                                           MissingCase{"han", "\xE4\xB8\xAD"}),
                         ByName());

struct FitCase {
    const char* name;
    std::string text;
    // The width allowed: the width of `room` plus `extra` pixels (so that cases hold at any font size).
    std::string room;
    int extra;
    std::string fitted;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextRendererFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextRendererFitTest, ShortensWithAnEllipsisAtACharacterBoundary)
{
    const FitCase& c = GetParam();
    CTextRenderer font;
    const int maxWidth = font.Width(c.room, 18) + c.extra;
    const std::string fitted = font.Fit(c.text, 18, maxWidth);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(font.Width(fitted, 18), maxWidth);
}

const std::string kEllipsis = "\xE2\x80\xA6";

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRendererFitTest,
    ::testing::Values(FitCase{"fits", "Kasparov, Garry", "Kasparov, Garry", 0, "Kasparov, Garry"},
                      FitCase{"too_long", "Kasparov, Garry", "Kasparov, Ga" + kEllipsis, 0,
                              "Kasparov, Ga" + kEllipsis},
                      FitCase{"space_and_comma_dropped", "Fischer, Robert James", "Fischer, " + kEllipsis, 0,
                              "Fischer" + kEllipsis},
                      FitCase{"cyrillic", "\xD0\x9A\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBD\xD0\xB8\xD0\xBA",
                              "\xD0\x9A\xD1\x80\xD0\xB0" + kEllipsis, 1, "\xD0\x9A\xD1\x80\xD0\xB0" + kEllipsis},
                      FitCase{"latin1_kept", "R\xE9ti, Richard", "R\xE9ti" + kEllipsis, 0, "R\xE9ti" + kEllipsis},
                      FitCase{"ellipsis_alone", "Kasparov", kEllipsis, 0, kEllipsis},
                      FitCase{"not_even_the_ellipsis", "Kasparov", kEllipsis, -1, ""}),
    ByName());

struct WrapCase {
    const char* name;
    std::string text;
    std::string room;  // the width allowed is this text's
    size_t maxLines;
    std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextRendererWrapTest : public ::testing::TestWithParam<WrapCase> {};

// Comments are wrapped at spaces into the lines they are given, never wider than the room; what does
// not fit in the last line ends in the ellipsis.
TEST_P(TextRendererWrapTest, BreaksAtSpacesWithinTheWidth)
{
    const WrapCase& c = GetParam();
    CTextRenderer font;
    const int maxWidth = font.Width(c.room, 18);
    const std::vector<std::string> lines = font.Wrap(c.text, 18, maxWidth, c.maxLines);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines)
        EXPECT_LE(font.Width(line, 18), maxWidth) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRendererWrapTest,
    ::testing::Values(WrapCase{"fits_in_one", "A fine move", "A fine move", 3, {"A fine move"}},
                      WrapCase{
                          "at_spaces", "White wins a pawn here", "White wins a", 3, {"White wins a", "pawn here"}},
                      WrapCase{"spaces_collapse_at_breaks", "one   two", "one ", 3, {"one", "two"}},
                      WrapCase{"long_word_broken", "mmmmmmmmmm", "mmmm", 3, {"mmmm", "mmmm", "mm"}},
                      WrapCase{"too_many_lines", "a b c d e f", "a b", 2, {"a b", "c" + kEllipsis}},
                      WrapCase{"empty", "", "abc", 3, {}}),
    ByName());

TEST(TextRendererTest, AtlasKeepsItsGlyphsAsItGrows)
{
    EnsureGLContext();
    CTextRenderer font;
    const std::string line = "Ботвинник - Παπαδόπουλος, Réti";
    const Band first = DrawnBand(font, line, 18);
    std::string many;
    for (unsigned code = 0x21; code < 0x500; ++code)
        if (code < 0x7F || code > 0x9F)
            many += Utf8(std::u32string(1, static_cast<char32_t>(code)));
    for (int size = 11; size <= 40; ++size)
        font.Draw(many, size, 0, 100, kWhite);
    EXPECT_EQ(DrawnBand(font, line, 18).ink, first.ink);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(TextRendererTest, LeavesTheStateItFound)
{
    EnsureGLContext();
    CTextRenderer font;
    BeginOverlay();
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_ALPHA_TEST);

    font.Draw("Kxh7", 18, 10, 40, kWhite);
    font.Draw("Крамник", 24, 10, 80, kWhite);  // new glyphs: the atlas is sent again

    GLint texture = -1, activeUnit = -1, alignment = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(texture, static_cast<GLint>(bound));
    EXPECT_EQ(activeUnit, GL_TEXTURE0);
    EXPECT_EQ(alignment, 4);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_ALPHA_TEST);
    glDeleteTextures(1, &bound);
}

// fontconfig reads FONTCONFIG_FILE at each lookup: a configuration without a font folder finds nothing.
class NoFonts {
public:
    NoFonts() : folder("quillmoor-nofonts")
    {
        const char* previous = std::getenv("FONTCONFIG_FILE");
        hadPrevious = previous != nullptr;
        if (hadPrevious)
            saved = previous;
        WriteFile(folder.path + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
        setenv("FONTCONFIG_FILE", (folder.path + "/fonts.conf").c_str(), 1);
    }
    ~NoFonts()
    {
        if (hadPrevious)
            setenv("FONTCONFIG_FILE", saved.c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }

private:
    ScopedTempDir folder;
    bool hadPrevious = false;
    std::string saved;
};

// The program still shows its captions on a machine without fonts: in GLUT's bitmap text, with "...".
TEST(TextRendererTest, WithoutAFontSaysSoOnceAndDrawsTheBitmapText)
{
    EnsureGLContext();
    const NoFonts noFonts;
    CTextRenderer font;
    CTextRenderer another;
    const std::string said = CaptureStderr([&] {
        EXPECT_FALSE(font.HasFont());
        EXPECT_FALSE(another.HasFont());
    });
    EXPECT_EQ(said,
              "quillmoor_tests: no font found through fontconfig for \"DejaVu Sans\" (Debian: fonts-dejavu-core); "
              "text in GLUT's bitmap font (Latin-1 only)\n");
    EXPECT_EQ(font.FontFile(), "");

    const std::string line = "R\xC3\xA9ti - Capablanca, Jos\xC3\xA9 Ra\xC3\xBAl";
    EXPECT_EQ(font.Width(line, 28), CBitmapText::Width(line));
    const TextColour grey{0.7f, 0.7f, 0.7f, 1.0f};
    const Band drawn = DrawnBand(font, line, 28, grey);
    CBitmapText bitmapText;
    BeginOverlay();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(grey.red, grey.green, grey.blue, grey.alpha);
    bitmapText.Draw(line, kLeft, kBaseline);
    const Band expected = ReadBand();
    EXPECT_EQ(drawn.ink, expected.ink);

    const std::string fitted = font.Fit("Fischer, Robert James", 18, CBitmapText::Width("Fischer, Rob..."));
    EXPECT_EQ(fitted, "Fischer, Rob...");
}

}  // namespace
