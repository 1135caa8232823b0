// The font atlas: every glyph of the font in a cell of its own, drawn there by GLUT through a
// framebuffer object, with room around it for the parts of a glyph that reach past its advance.
#include "render/bitmaptext.h"

#include "platform/printable.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <array>

namespace {

void* const kFont = GLUT_BITMAP_HELVETICA_18;
// A cell: the glyph's advance with kPad on either side; the baseline kBaseline above the cell's foot.
constexpr int kPad = 3;
constexpr int kCellHeight = 32;
constexpr int kBaseline = 8;
constexpr int kAtlasWidth = 512;

struct Cell {
    int x = 0;
    int y = 0;
    int advance = 0;
};

bool HasGlyph(unsigned codePoint)
{
    return codePoint <= 0xFF && !IsControlCharacter(codePoint);
}

// The next character of the text, as a font character, moving i past it.
unsigned char NextGlyph(const std::string& text, size_t& i)
{
    const unsigned codePoint = ReadCharacter(text, i);
    return HasGlyph(codePoint) ? static_cast<unsigned char>(codePoint) : '?';
}

// Where each font character sits in the atlas; the atlas's height.
struct Layout {
    std::array<Cell, 256> cells{};
    int height = 0;
};

Layout MakeLayout()
{
    Layout layout;
    int x = 0;
    int y = 0;
    for (unsigned code = 0; code < 256; ++code) {
        if (!HasGlyph(code))
            continue;
        const int advance = glutBitmapWidth(kFont, static_cast<int>(code));
        const int width = advance + 2 * kPad;
        if (x + width > kAtlasWidth) {
            x = 0;
            y += kCellHeight;
        }
        layout.cells[code] = {x, y, advance};
        x += width;
    }
    layout.height = y + kCellHeight;
    return layout;
}

const Layout& AtlasLayout()
{
    static const Layout layout = MakeLayout();
    return layout;
}

}  // namespace

std::vector<unsigned char> CBitmapText::Glyphs(const std::string& text)
{
    std::vector<unsigned char> glyphs;
    for (size_t i = 0; i < text.size();)
        glyphs.push_back(NextGlyph(text, i));
    return glyphs;
}

int CBitmapText::Width(const std::string& text)
{
    int width = 0;
    for (size_t i = 0; i < text.size();)
        width += glutBitmapWidth(kFont, NextGlyph(text, i));
    return width;
}

bool CBitmapText::MakeAtlas()
{
    if (texture != 0)
        return true;
    if (failed)
        return false;
    const Layout& layout = AtlasLayout();

    GLint previousFramebuffer = 0;
    GLint previousProgram = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previousFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);

    GLuint atlas = 0;
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasWidth, layout.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, atlas, 0);
    const bool complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (complete) {
        // Bitmaps go through the per-fragment operations: none of them may touch the glyphs.
        for (GLenum capability : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_ALPHA_TEST, GL_SCISSOR_TEST,
                                  GL_LIGHTING, GL_TEXTURE_2D, GL_FOG, GL_COLOR_LOGIC_OP, GL_DITHER})
            glDisable(capability);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, kAtlasWidth, layout.height);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        for (unsigned code = 0; code < 256; ++code) {
            if (!HasGlyph(code))
                continue;
            const Cell& cell = layout.cells[code];
            glWindowPos2i(cell.x + kPad, cell.y + kBaseline);
            glutBitmapCharacter(kFont, static_cast<int>(code));
        }
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previousFramebuffer));
    glDeleteFramebuffersEXT(1, &framebuffer);
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(previousProgram));

    if (!complete) {
        glDeleteTextures(1, &atlas);
        failed = true;
        return false;
    }
    texture = atlas;
    return true;
}

bool CBitmapText::Draw(const std::string& text, int x, int y)
{
    if (!MakeAtlas())
        return false;
    const Layout& layout = AtlasLayout();
    const float sScale = 1.0f / kAtlasWidth;
    const float tScale = 1.0f / static_cast<float>(layout.height);

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_LIGHTING);
    // The cells overlap their neighbours by their padding: only the glyphs' own texels may land.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);

    // Atlas row (foot + kBaseline + k) is the window row k above the baseline: y - k - 1 .. y - k here.
    const int top = y + kBaseline - kCellHeight;
    const int bottom = y + kBaseline;
    int pen = x;
    glBegin(GL_QUADS);
    for (size_t i = 0; i < text.size();) {
        const Cell& cell = layout.cells[NextGlyph(text, i)];
        const int left = pen - kPad;
        const int right = pen + cell.advance + kPad;
        const float s0 = cell.x * sScale;
        const float s1 = (cell.x + cell.advance + 2 * kPad) * sScale;
        const float tFoot = cell.y * tScale;
        const float tHead = (cell.y + kCellHeight) * tScale;
        glTexCoord2f(s0, tHead);
        glVertex2i(left, top);
        glTexCoord2f(s1, tHead);
        glVertex2i(right, top);
        glTexCoord2f(s1, tFoot);
        glVertex2i(right, bottom);
        glTexCoord2f(s0, tFoot);
        glVertex2i(left, bottom);
        pen += cell.advance;
    }
    glEnd();
    glPopAttrib();
    return true;
}
