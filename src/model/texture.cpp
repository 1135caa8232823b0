// The texture loader: one image file read by DevIL becomes one mipmapped, repeating GL texture.
// Creates the texture and hands its name to the caller; keeps nothing. Uses DevIL, GLU and the image
// header checks.
#include "model/modelloader.h"

#include "model/imagecheck.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <IL/il.h>

namespace {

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
