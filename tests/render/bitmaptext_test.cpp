// Text from the font atlas against GLUT's own bitmap calls, on the real renderer: the same pixels for
// every glyph the font has, over a coloured background, blended as the captions draw and unblended;
// the GL state left as found; UTF-8 and Latin-1 read into the font's characters.
#include "render/bitmaptext.h"

#include "support/glcontext.h"
#include "support/paramname.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both ways of drawing use the same text colour, so the blended pixels can match.
constexpr float kGrey = 0.7f;

// The function resets the state both ways of drawing start from: a window-sized projection, with
// depth, lighting, culling and texturing off, blending as asked, a cleared coloured frame and the
// grey colour. Because each frame starts the same, the two pixel reads can be compared byte for
// byte.
void BeginOverlay(bool blend = true)
{
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is kWindowHeight and top is 0, so y counts down from the window's top edge.
    glOrtho(0.0, kWindowWidth, kWindowHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    if (blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The clear uses a colour rather than black, so blending text over it changes the pixels.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(kGrey, kGrey, kGrey, 1.0f);
}

// The text as the captions drew it before: a raster position and a bitmap call per character.
std::vector<unsigned char> DrawnByGlut(const std::string& text, int x, int y, bool blend)
{
    BeginOverlay(blend);
    glRasterPos2i(x, y);
    // The GLUT side takes its characters from CBitmapText::Glyphs too, so only the drawing is
    // compared, not the decoding.
    for (unsigned char glyph : CBitmapText::Glyphs(text))
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, glyph);
    return ReadFramePixels();
}

std::vector<unsigned char> DrawnFromAtlas(CBitmapText& font, const std::string& text, int x, int y, bool blend)
{
    BeginOverlay(blend);
    EXPECT_TRUE(font.Draw(text, x, y));
    return ReadFramePixels();
}

// The function returns the byte codes first to last inclusive, as one string.
std::string FontCharacters(unsigned first, unsigned last)
{
    std::string text;
    for (unsigned code = first; code <= last; ++code)
        text += static_cast<char>(code);  // Latin-1 bytes above 0x7F
    return text;
}

// Blend defaults to true, which matches the captions.
struct DrawCase {
    const char* name;
    std::string text;
    int x;
    int y;
    bool blend = true;
};

void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.name;
}

class BitmapTextDrawTest : public ::testing::TestWithParam<DrawCase> {};

// The test draws with GLUT, then reads a frame with the background alone. The two must differ, so
// text that draws nothing cannot pass. The atlas must then give exactly GLUT's pixels.
TEST_P(BitmapTextDrawTest, DrawsTheSamePixelsAsGlutsBitmapCalls)
{
    EnsureGLContext();
    CBitmapText font;
    const DrawCase& c = GetParam();
    const std::vector<unsigned char> expected = DrawnByGlut(c.text, c.x, c.y, c.blend);
    const std::vector<unsigned char> background = [] {
        BeginOverlay();
        return ReadFramePixels();
    }();
    ASSERT_NE(expected, background) << "GLUT drew nothing";
    EXPECT_EQ(DrawnFromAtlas(font, c.text, c.x, c.y, c.blend), expected);
}

// Four cases cover 0x20 to 0x7E and 0xA0 to 0xFF; 0x7F to 0x9F are left out. Positions vary, and
// include x 0 and y 766 near the window's edges.
INSTANTIATE_TEST_SUITE_P(
    Texts, BitmapTextDrawTest,
    ::testing::Values(
        DrawCase{"players", "Byrne, Donald - Fischer, Robert James, Third Rosenwald Trophy, 1956.10.17", 40, 60},
        DrawCase{"moves", "22. Kf1      22... Nc3+      23. Kg1   (paused, speed x1/4)", 3, 747},
        DrawCase{"characters_20_to_4F", FontCharacters(0x20, 0x4F), 1, 30},
        DrawCase{"characters_50_to_7E", FontCharacters(0x50, 0x7E), 17, 300},
        DrawCase{"characters_A0_to_CF", FontCharacters(0xA0, 0xCF), 9, 401},
        DrawCase{"characters_D0_to_FF", FontCharacters(0xD0, 0xFF), 0, 766},
        DrawCase{"utf8_names", "R\xC3\xA9ti - Capablanca, Jos\xC3\xA9 Ra\xC3\xBAl", 511, 384},
        DrawCase{"without_blending", "Without blending the cells' empty texels still leave the picture alone", 20,
                 200, false}),
    ByName());

// The test sets its own texture binding and colour before drawing. After two draws it checks the
// bound texture, framebuffer 0, texture unit 0, texturing and alpha test off, blending on, the
// current colour and that no GL error is pending.
TEST(BitmapTextTest, LeavesTheStateItFound)
{
    EnsureGLContext();
    CBitmapText font;
    BeginOverlay();
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);

    ASSERT_TRUE(font.Draw("Kxh7", 10, 10));
    ASSERT_TRUE(font.Draw("Kxh7", 10, 40));  // the second draw reuses the atlas

    GLint texture = -1, framebuffer = -1, activeUnit = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(texture, static_cast<GLint>(bound));
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(activeUnit, GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // The blue component stands for the colour; 0.75 is exact in a float.
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &bound);
}

using Glyphs = std::vector<unsigned char>;

// A text, and the font character codes that Glyphs must give for it.
struct GlyphCase {
    const char* name;
    std::string text;
    Glyphs glyphs;
};

void PrintTo(const GlyphCase& c, std::ostream* os)
{
    *os << c.name;
}

class BitmapTextGlyphsTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(BitmapTextGlyphsTest, ReadsUtf8AndLatin1IntoTheFontsCharacters)
{
    EXPECT_EQ(CBitmapText::Glyphs(GetParam().text), GetParam().glyphs);
}

// UTF-8 and Latin-1 spellings give the same character. A two-byte UTF-8 character with no glyph
// becomes one '?', not one per byte. A lead byte at the text's end is kept as its Latin-1
// character.
INSTANTIATE_TEST_SUITE_P(Texts, BitmapTextGlyphsTest,
                         ::testing::Values(GlyphCase{"ascii", "e4", {'e', '4'}},
                                           GlyphCase{"utf8", "R\xC3\xA9ti", {'R', 0xE9, 't', 'i'}},
                                           // as PGN files often are
                                           GlyphCase{"latin1", "R\xE9ti", {'R', 0xE9, 't', 'i'}},
                                           GlyphCase{"cyrillic_has_no_glyph", "\xD0\x9B\xD0\xBE", {'?', '?'}},
                                           GlyphCase{"control_characters",
                                                     "a\x01\x7F"
                                                     "b",
                                                     {'a', '?', '?', 'b'}},
                                           GlyphCase{"c1_control_in_utf8", "\xC2\x85", {'?'}},
                                           GlyphCase{"cut_off_sequence_is_latin1", "\xC3", {0xC3}}),
                         ByName());

// The expected width adds glutBitmapWidth over the decoded glyphs. The UTF-8 input must therefore
// count as four characters, not five bytes, and empty text must give 0.
TEST(BitmapTextTest, WidthIsTheSumOfGlutsCharacterWidths)
{
    EnsureGLContext();
    int width = 0;
    for (unsigned char glyph : Glyphs{'R', 0xE9, 't', 'i'})
        width += glutBitmapWidth(GLUT_BITMAP_HELVETICA_18, glyph);
    EXPECT_EQ(CBitmapText::Width("R\xC3\xA9ti"), width);
    EXPECT_EQ(CBitmapText::Width(""), 0);
}

}  // namespace
