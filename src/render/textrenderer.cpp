// The glyph atlas: each glyph rasterised by FreeType (8-bit coverage, light hinting, so stems sit on
// whole pixels and advances are whole pixels) the first time a text at its size needs it, packed into
// shelves of an alpha texture that is sent again only where it changed. A glyph is drawn texel for pixel
// (nearest sampling at whole-pixel positions), its coverage as the alpha of the text's colour.
#include "render/textrenderer.h"

#include "platform/fontfile.h"
#include "platform/printable.h"

#include <GL/glew.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int kAtlasWidth = 1024;
constexpr int kFirstAtlasHeight = 256;
constexpr int kMaxAtlasHeight = 4096;
constexpr unsigned kEllipsis = 0x2026;
// The bitmap text's fixed metrics (GLUT's 18-pixel Helvetica).
constexpr int kBitmapAscent = 14;
constexpr int kBitmapDescent = 4;
constexpr int kBitmapLineHeight = 22;

std::uint64_t GlyphKey(unsigned codePoint, int pixelSize)
{
    return (static_cast<std::uint64_t>(static_cast<unsigned>(pixelSize)) << 32) | codePoint;
}

int Pixels(FT_Pos position)  // 26.6 fixed point to whole pixels, rounded
{
    return static_cast<int>((position + 32) >> 6);
}

// Once per process, however many renderers miss the font.
void SayNoFont(const std::string& problem)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr, "%s: %s; text in GLUT's bitmap font (Latin-1 only)\n", program_invocation_short_name,
                 problem.c_str());
}

}  // namespace

CTextRenderer::CTextRenderer(std::string fontFamily) : family(std::move(fontFamily)) {}

CTextRenderer::~CTextRenderer()
{
    if (face != nullptr)
        FT_Done_Face(face);
    if (library != nullptr)
        FT_Done_FreeType(library);
}

bool CTextRenderer::Open()
{
    if (opened)
        return face != nullptr;
    opened = true;
    fontFile = FindFontFile(family);
    if (fontFile.empty()) {
        SayNoFont("no font found through fontconfig for \"" + family + "\" (Debian: fonts-dejavu-core)");
        return false;
    }
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 ||
        !FT_IS_SCALABLE(face)) {
        if (face != nullptr)
            FT_Done_Face(face);
        face = nullptr;
        SayNoFont("FreeType cannot read the font " + fontFile);
        fontFile.clear();
        return false;
    }
    return true;
}

bool CTextRenderer::HasFont()
{
    return Open();
}

const std::string& CTextRenderer::FontFile()
{
    Open();
    return fontFile;
}

bool CTextRenderer::Covers(unsigned codePoint)
{
    return Open() && FT_Get_Char_Index(face, codePoint) != 0;
}

// The glyph of a code point at a size, made when first asked for.
const CTextRenderer::Glyph& CTextRenderer::GlyphOf(unsigned codePoint, int pixelSize)
{
    const std::uint64_t key = GlyphKey(codePoint, pixelSize);
    const auto found = glyphs.find(key);
    if (found != glyphs.end())
        return found->second;
    return glyphs.emplace(key, Rasterise(codePoint, pixelSize)).first->second;
}

CTextRenderer::Glyph CTextRenderer::Rasterise(unsigned codePoint, int pixelSize)
{
    Glyph glyph;
    FT_UInt index = IsControlCharacter(codePoint) ? 0 : FT_Get_Char_Index(face, codePoint);
    if (index == 0)
        index = FT_Get_Char_Index(face, '?');
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixelSize, 1))) != 0 ||
        FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = Pixels(slot->advance.x);
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    if (!Place(glyph)) {  // the atlas is full: the glyph keeps its advance but shows nothing
        glyph.width = glyph.height = 0;
        return glyph;
    }
    for (int row = 0; row < glyph.height; ++row)
        std::copy_n(bitmap.buffer + row * bitmap.pitch, glyph.width,
                    atlas.begin() + (glyph.atlasY + row) * kAtlasWidth + glyph.atlasX);
    return glyph;
}

// Finds the glyph a place on the current shelf or a new one, one texel apart from its neighbours, and
// marks its rows to be sent.
bool CTextRenderer::Place(Glyph& glyph)
{
    if (glyph.width + 1 > kAtlasWidth)
        return false;
    if (shelfX + glyph.width + 1 > kAtlasWidth) {
        shelfY += shelfHeight;
        shelfX = 0;
        shelfHeight = 0;
    }
    while (shelfY + glyph.height + 1 > atlasHeight) {
        const int grown = atlasHeight == 0 ? kFirstAtlasHeight : 2 * atlasHeight;
        if (grown > kMaxAtlasHeight)
            return false;
        atlasHeight = grown;
        atlas.resize(static_cast<size_t>(kAtlasWidth) * atlasHeight, 0);
    }
    glyph.atlasX = shelfX;
    glyph.atlasY = shelfY;
    shelfX += glyph.width + 1;
    shelfHeight = std::max(shelfHeight, glyph.height + 1);
    dirtyTop = dirtyBottom == dirtyTop ? glyph.atlasY : std::min(dirtyTop, glyph.atlasY);
    dirtyBottom = std::max(dirtyBottom, glyph.atlasY + glyph.height);
    return true;
}

// Sends what changed in the atlas and leaves its texture bound; false while it holds no glyph.
bool CTextRenderer::UploadAtlas()
{
    if (atlasHeight == 0)
        return false;
    if (texture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        texture = name;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    if (textureHeight != atlasHeight) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlasWidth, atlasHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     atlas.data());
        textureHeight = atlasHeight;
    } else if (dirtyBottom > dirtyTop) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyTop, kAtlasWidth, dirtyBottom - dirtyTop, GL_ALPHA,
                        GL_UNSIGNED_BYTE, atlas.data() + static_cast<size_t>(dirtyTop) * kAtlasWidth);
    }
    dirtyTop = dirtyBottom = 0;
    return true;
}

const CTextRenderer::Metrics& CTextRenderer::MetricsAt(int pixelSize)
{
    const auto found = metrics.find(pixelSize);
    if (found != metrics.end())
        return found->second;
    Metrics sized{kBitmapAscent, kBitmapDescent, kBitmapLineHeight};
    if (Open() && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixelSize, 1))) == 0) {
        const FT_Size_Metrics& size = face->size->metrics;
        sized = {Pixels(size.ascender), Pixels(-size.descender), Pixels(size.height)};
    }
    return metrics.emplace(pixelSize, sized).first->second;
}

int CTextRenderer::Ascent(int pixelSize)
{
    return MetricsAt(pixelSize).ascent;
}

int CTextRenderer::Descent(int pixelSize)
{
    return MetricsAt(pixelSize).descent;
}

int CTextRenderer::LineHeight(int pixelSize)
{
    return MetricsAt(pixelSize).lineHeight;
}

int CTextRenderer::Advance(const std::string& text, size_t& i, int pixelSize)
{
    const size_t start = i;
    const unsigned codePoint = ReadCharacter(text, i);
    if (Open())
        return GlyphOf(codePoint, pixelSize).advance;
    return CBitmapText::Width(text.substr(start, i - start));
}

int CTextRenderer::Width(const std::string& text, int pixelSize)
{
    if (!Open())
        return CBitmapText::Width(text);
    int width = 0;
    for (size_t i = 0; i < text.size();)
        width += GlyphOf(ReadCharacter(text, i), pixelSize).advance;
    return width;
}

// The bitmap font has no ellipsis of its own.
const std::string& CTextRenderer::Ellipsis()
{
    static const std::string character = "\xE2\x80\xA6";
    static const std::string dots = "...";
    return Covers(kEllipsis) ? character : dots;
}

std::string CTextRenderer::Fit(const std::string& text, int pixelSize, int maxWidth)
{
    if (Width(text, pixelSize) <= maxWidth)
        return text;
    const std::string& ellipsis = Ellipsis();
    const int room = maxWidth - Width(ellipsis, pixelSize);
    if (room < 0)
        return "";
    size_t end = 0;
    int pen = 0;
    for (size_t i = 0; i < text.size();) {
        pen += Advance(text, i, pixelSize);
        if (pen > room)
            break;
        end = i;
    }
    // Bytes of a multi-byte character are never ASCII, so this cuts no character.
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == ','))
        --end;
    return text.substr(0, end) + ellipsis;
}

std::vector<std::string> CTextRenderer::Wrap(const std::string& text, int pixelSize, int maxWidth, size_t maxLines)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < maxLines) {
        while (start < text.size() && text[start] == ' ')
            ++start;
        if (start >= text.size())
            return lines;
        // The longest start of the rest that fits, and the last space within it.
        size_t fits = start;
        size_t space = std::string::npos;
        int pen = 0;
        for (size_t i = start; i < text.size();) {
            const size_t character = i;
            pen += Advance(text, i, pixelSize);
            if (pen > maxWidth)
                break;
            if (text[character] == ' ')
                space = character;
            fits = i;
        }
        if (fits >= text.size()) {
            lines.push_back(text.substr(start));
            return lines;
        }
        // A line may end at the space just past what fits, or else at the last space within it.
        size_t end = text[fits] == ' ' ? fits : space != std::string::npos ? space : fits;
        if (end == start) {
            size_t one = start;  // not even one character fits: it goes on a line of its own
            Advance(text, one, pixelSize);
            end = one;
        }
        size_t last = end;
        while (last > start && text[last - 1] == ' ')
            --last;
        lines.push_back(text.substr(start, last - start));
        start = end;
    }
    // Text left over: the last line ends in the ellipsis.
    while (start < text.size() && text[start] == ' ')
        ++start;
    if (start < text.size() && !lines.empty())
        lines.back() = Fit(lines.back() + " " + text.substr(start), pixelSize, maxWidth);
    return lines;
}

void CTextRenderer::Draw(const std::string& text, int pixelSize, int x, int y, const TextColour& colour)
{
    // The current colour is kept by hand: on Mesa (llvmpipe) a glColor made after
    // glPushAttrib(GL_CURRENT_BIT) was still the current colour after the pop.
    GLfloat previous[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, previous);
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    if (!Open()) {
        bitmapText.Draw(text, x, y);
        glColor4fv(previous);
        return;
    }
    // Every glyph in the atlas before it is sent.
    for (size_t i = 0; i < text.size();)
        GlyphOf(ReadCharacter(text, i), pixelSize);
    if (BeginBatch()) {
        glBegin(GL_QUADS);
        SendQuads(text, pixelSize, x, y);
        glEnd();
    }
    EndBatch();
    glColor4fv(previous);
}

void CTextRenderer::Draw(const TextPiece* first, size_t count, int pixelSize, int offsetY)
{
    GLfloat previous[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, previous);
    const TextPiece* const end = first + count;
    if (!Open()) {
        for (const TextPiece* piece = first; piece != end; ++piece) {
            glColor4f(piece->colour.red, piece->colour.green, piece->colour.blue, piece->colour.alpha);
            bitmapText.Draw(piece->text, piece->x, piece->y + offsetY);
        }
        glColor4fv(previous);
        return;
    }
    for (const TextPiece* piece = first; piece != end; ++piece)
        for (size_t i = 0; i < piece->text.size();)
            GlyphOf(ReadCharacter(piece->text, i), pixelSize);
    if (BeginBatch()) {
        glBegin(GL_QUADS);
        for (const TextPiece* piece = first; piece != end; ++piece) {
            glColor4f(piece->colour.red, piece->colour.green, piece->colour.blue, piece->colour.alpha);
            SendQuads(piece->text, pixelSize, piece->x, piece->y + offsetY);
        }
        glEnd();
    }
    EndBatch();
    glColor4fv(previous);
}

bool CTextRenderer::BeginBatch()
{
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glActiveTexture(GL_TEXTURE0);
    if (!UploadAtlas())
        return false;
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (GLenum capability : {GL_LIGHTING, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE})
        glDisable(capability);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void CTextRenderer::EndBatch()
{
    glPopClientAttrib();
    glPopAttrib();
}

void CTextRenderer::SendQuads(const std::string& text, int pixelSize, int x, int y)
{
    const float sScale = 1.0f / kAtlasWidth;
    const float tScale = 1.0f / static_cast<float>(atlasHeight);
    int pen = x;
    for (size_t i = 0; i < text.size();) {
        const Glyph& glyph = GlyphOf(ReadCharacter(text, i), pixelSize);
        if (glyph.width > 0) {
            const int left = pen + glyph.left;
            const int top = y - glyph.top;
            const float s0 = glyph.atlasX * sScale;
            const float s1 = (glyph.atlasX + glyph.width) * sScale;
            const float t0 = glyph.atlasY * tScale;
            const float t1 = (glyph.atlasY + glyph.height) * tScale;
            glTexCoord2f(s0, t0);
            glVertex2i(left, top);
            glTexCoord2f(s1, t0);
            glVertex2i(left + glyph.width, top);
            glTexCoord2f(s1, t1);
            glVertex2i(left + glyph.width, top + glyph.height);
            glTexCoord2f(s0, t1);
            glVertex2i(left, top + glyph.height);
        }
        pen += glyph.advance;
    }
}
