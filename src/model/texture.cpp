// The texture loader: one image file read by DevIL becomes one mipmapped, repeating GL texture.
// Creates the texture and hands its name to the caller; keeps nothing. Uses DevIL and GLU.
#include "model/modelloader.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <IL/il.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool HasExtension(const char* path, std::initializer_list<const char*> extensions)
{
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || std::strchr(dot, '/') != nullptr)
        return false;
    for (const char* extension : extensions)
        if (strcasecmp(dot, extension) == 0)
            return true;
    return false;
}

// No texture is a million pixels wide, and samples have at most 16 bits.
constexpr unsigned long kLargestPnmNumber = 1000000;

// DevIL reads a PNM header as words: a word ends at a space, a line end or '#', and '#' starts a
// comment that runs to the line end. Reads the next word as DevIL would; false when the file ends
// before one (where DevIL loops for ever).
bool ReadPnmWord(const std::vector<unsigned char>& bytes, std::size_t* at, std::string* word)
{
    std::size_t i = *at;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '#')) {
        if (bytes[i] == '#')
            while (i < bytes.size() && bytes[i] != '\n')
                ++i;
        if (i == bytes.size())
            return false;
        ++i;
    }
    word->clear();
    for (; i < bytes.size() && bytes[i] != ' ' && bytes[i] != '\n' && bytes[i] != '#'; ++i)
        word->push_back(static_cast<char>(bytes[i]));
    *at = i;
    return !word->empty();
}

// A header number: a word of digits, not above kLargestPnmNumber.
bool ReadPnmNumber(const std::vector<unsigned char>& bytes, std::size_t* at, unsigned long* value)
{
    std::string word;
    if (!ReadPnmWord(bytes, at, &word) || word.size() > 7)
        return false;
    *value = 0;
    for (const char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        *value = *value * 10 + static_cast<unsigned long>(c - '0');
    }
    return *value <= kLargestPnmNumber;
}

// DevIL's PNM reader fails badly on damaged files: a header that ends before its words loops for
// ever, and a binary image shorter than its header says has its pixels freed twice (by
// ilReadBinaryPpm and again by ilDeleteImage).
bool IsSoundPnm(const std::vector<unsigned char>& bytes)
{
    std::size_t at = 0;
    std::string magic;
    if (!ReadPnmWord(bytes, &at, &magic) || magic.size() != 2 || magic[0] != 'P' || magic[1] < '1' ||
        magic[1] > '6')
        return false;
    const int kind = magic[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    unsigned long width = 0, height = 0, maxValue = 1;
    if (!ReadPnmNumber(bytes, &at, &width) || !ReadPnmNumber(bytes, &at, &height) ||
        (!bitmap && !ReadPnmNumber(bytes, &at, &maxValue)))
        return false;
    if (kind <= 3)
        return true; // text pixels: DevIL stops at the end of the file
    const unsigned long long channels = kind == 6 ? 3 : 1;
    const unsigned long long bytesPerSample = maxValue > 255 ? 2 : 1;
    const unsigned long long needed = kind == 4 ? (width + 7) / 8 * height
                                                : static_cast<unsigned long long>(width) * height * channels *
                                                      bytesPerSample;
    return at < bytes.size() && bytes.size() - at - 1 >= needed; // one blank after the header
}

long long LittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, int size)
{
    unsigned long long value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return size == 4 ? static_cast<int>(static_cast<unsigned>(value)) : static_cast<long long>(value);
}

// DevIL computes the pixel size of an uncompressed BMP in 32 bits: a header claiming a huge image
// wraps round to a small buffer that the pixel read then overruns. The pixels the header claims must
// lie in the file. Run-length encoded images are left to DevIL.
bool IsSoundBmp(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < 26)
        return false;
    const long long offset = LittleEndian(bytes, 10, 4);
    const long long infoSize = LittleEndian(bytes, 14, 4);
    const bool core = infoSize == 12; // the old header: 16-bit sizes, no compression
    if (!core && (infoSize < 40 || bytes.size() < 34))
        return false;
    const long long width = core ? LittleEndian(bytes, 18, 2) : LittleEndian(bytes, 18, 4);
    const long long height = core ? LittleEndian(bytes, 20, 2) : LittleEndian(bytes, 22, 4);
    const long long bitsPerPixel = core ? LittleEndian(bytes, 24, 2) : LittleEndian(bytes, 28, 2);
    const long long compression = core ? 0 : LittleEndian(bytes, 30, 4);
    if (width <= 0 || height == 0 || bitsPerPixel == 0 || offset < 0)
        return false;
    if (compression != 0 && compression != 3) // 3: bit fields, uncompressed
        return true;
    const long long rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const long long rows = height < 0 ? -height : height;
    return rowBytes <= static_cast<long long>(bytes.size()) &&
           offset + rowBytes * rows <= static_cast<long long>(bytes.size());
}

// Files on which DevIL itself would hang or overrun memory are refused before DevIL reads them: PNM
// (by name, or by its first two bytes "P1" to "P6") and BMP (by name or "BM"). Other files are DevIL's.
bool IsSoundForDevil(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return true; // DevIL reports the missing file itself
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const bool pnmMagic = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
    const bool bmpMagic = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    if (pnmMagic)
        return IsSoundPnm(bytes);
    if (bmpMagic)
        return IsSoundBmp(bytes);
    return !HasExtension(path, {".pnm", ".pbm", ".pgm", ".ppm", ".bmp"});
}

ILint Channels(ILint format)
{
    switch (format) {
    case IL_RGBA: case IL_BGRA: return 4;
    case IL_RGB: case IL_BGR: return 3;
    case IL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

bool HasAlpha(ILint format)
{
    return format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
}

// The upload hands OpenGL bytes with DevIL's format. A palette image (indices) or one with more than
// 8 bits per channel would give a garbled texture that way, so such images become 8-bit RGB or RGBA.
bool MakeEightBitColour()
{
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    if (format == IL_COLOUR_INDEX) {
        const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
        const bool alpha = palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32;
        if (ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE)
            return false;
    } else if (ilGetInteger(IL_IMAGE_BPC) != 1 || ilGetInteger(IL_IMAGE_BPP) != Channels(format)) {
        if (ilConvertImage(HasAlpha(format) ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE)
            return false;
    }
    // DevIL can name a format whose pixels are wider than the bytes it holds (a 16-bit TGA read as BGR
    // with 2 bytes per pixel); the upload would read past the pixels, so such an image is refused.
    const long long pixels = static_cast<long long>(ilGetInteger(IL_IMAGE_WIDTH)) * ilGetInteger(IL_IMAGE_HEIGHT);
    return ilGetInteger(IL_IMAGE_BPC) == 1 && ilGetInteger(IL_IMAGE_BPP) == Channels(ilGetInteger(IL_IMAGE_FORMAT)) &&
           static_cast<long long>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) >= pixels * ilGetInteger(IL_IMAGE_BPP);
}

} // namespace

int C3DModel::LoadTexture(const char* path, int* textureName)
{
    if (!IsSoundForDevil(path))
        return -1;
    ILuint ImageName = 0;
    ilGenImages(1, &ImageName);
    ilBindImage(ImageName);
    if (!ilLoadImage(path) || !MakeEightBitColour()) {
        ilDeleteImage(ImageName);
        return -1;
    }

    GLuint textureId = 0;
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);

    // DevIL packs its rows tightly; OpenGL's default row alignment of 4 would shear images whose
    // rows are not a multiple of 4 bytes long (an RGB image 3 pixels wide).
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, ilGetInteger(IL_IMAGE_BPP), ilGetInteger(IL_IMAGE_WIDTH),
                      ilGetInteger(IL_IMAGE_HEIGHT), ilGetInteger(IL_IMAGE_FORMAT), GL_UNSIGNED_BYTE,
                      ilGetData());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    ilDeleteImage(ImageName);
    *textureName = int(textureId);
    return 0;
}
