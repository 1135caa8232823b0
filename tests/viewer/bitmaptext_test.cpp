// Text from the font atlas against GLUT's own bitmap calls, on the real renderer: the same pixels for
// every glyph the font has, over a coloured background, blended as the captions draw and unblended;
// the GL state left as found; UTF-8 and Latin-1 read into the font's characters.
#include "viewer/bitmaptext.h"

#include "support/glcontext.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kGrey = 0.7f;

void BeginOverlay(bool blend = true)
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kWidth, kHeight, 0.0, -1.0, 1.0);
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
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(kGrey, kGrey, kGrey, 1.0f);
}

std::vector<unsigned char> ReadWindow()
{
    glFinish();
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// The text as the captions drew it before: a raster position and a bitmap call per character.
std::vector<unsigned char> DrawnByGlut(const std::string& text, int x, int y, bool blend)
{
    BeginOverlay(blend);
    glRasterPos2i(x, y);
    for (unsigned char glyph : CBitmapText::Glyphs(text))
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, glyph);
    return ReadWindow();
}

std::vector<unsigned char> DrawnFromAtlas(CBitmapText& font, const std::string& text, int x, int y, bool blend)
{
    BeginOverlay(blend);
    EXPECT_TRUE(font.Draw(text, x, y));
    return ReadWindow();
}

std::string FontCharacters(unsigned first, unsigned last)
{
    std::string text;
    for (unsigned code = first; code <= last; ++code)
        text += static_cast<char>(code);  // Latin-1 bytes above 0x7F
    return text;
}

TEST(BitmapTextTest, DrawsTheSamePixelsAsGlutsBitmapCalls)
{
    EnsureGLContext(kWidth, kHeight);
    CBitmapText font;
    struct Case {
        std::string text;
        int x;
        int y;
        bool blend = true;
    };
    const std::vector<Case> cases = {
        {"Byrne, Donald - Fischer, Robert James, Third Rosenwald Trophy, 1956.10.17", 40, 60},
        {"22. Kf1      22... Nc3+      23. Kg1   (paused, speed x1/4)", 3, 747},
        {FontCharacters(0x20, 0x4F), 1, 30},
        {FontCharacters(0x50, 0x7E), 17, 300},
        {FontCharacters(0xA0, 0xCF), 9, 401},
        {FontCharacters(0xD0, 0xFF), 0, 766},
        {"R\xC3\xA9ti - Capablanca, Jos\xC3\xA9 Ra\xC3\xBAl", 511, 384},
        {"Without blending the cells' empty texels still leave the picture alone", 20, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<unsigned char> expected = DrawnByGlut(c.text, c.x, c.y, c.blend);
        const std::vector<unsigned char> background = [] { BeginOverlay(); return ReadWindow(); }();
        ASSERT_NE(expected, background) << "GLUT drew nothing";
        EXPECT_EQ(DrawnFromAtlas(font, c.text, c.x, c.y, c.blend), expected);
    }
}

TEST(BitmapTextTest, LeavesTheStateItFound)
{
    EnsureGLContext(kWidth, kHeight);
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
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &bound);
}

TEST(BitmapTextTest, ReadsUtf8AndLatin1IntoTheFontsCharacters)
{
    EnsureGLContext(kWidth, kHeight);
    using Glyphs = std::vector<unsigned char>;
    struct Case {
        std::string text;
        Glyphs glyphs;
    };
    const std::vector<Case> cases = {
        {"e4", {'e', '4'}},
        {"R\xC3\xA9ti", {'R', 0xE9, 't', 'i'}},         // UTF-8
        {"R\xE9ti", {'R', 0xE9, 't', 'i'}},             // Latin-1, as PGN files often are
        {"\xD0\x9B\xD0\xBE", {'?', '?'}},               // Cyrillic: no glyph in the font
        {"a\x01\x7F" "b", {'a', '?', '?', 'b'}},        // control characters
        {"\xC2\x85", {'?'}},                            // C1 control, as UTF-8 spells it
        {"\xC3", {0xC3}},                               // a cut-off sequence is a Latin-1 byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBitmapText::Glyphs(c.text), c.glyphs) << c.text;

    int width = 0;
    for (unsigned char glyph : Glyphs{'R', 0xE9, 't', 'i'})
        width += glutBitmapWidth(GLUT_BITMAP_HELVETICA_18, glyph);
    EXPECT_EQ(CBitmapText::Width("R\xC3\xA9ti"), width);
    EXPECT_EQ(CBitmapText::Width(""), 0);
}

} // namespace
