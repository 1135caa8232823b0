// The texture loader: one image file becomes one mipmapped, repeating GL texture. The image is checked by
// its header, decoded by DevIL in a child process and uploaded here. Creates the texture and hands its name
// to the caller; keeps nothing. Uses the input-file check, the image header checks, the image decoder and GLU.
#include "model/modelloader.h"

#include "model/imagecheck.h"
#include "model/imagedecoder.h"
#include "platform/inputfile.h"

#include <GL/glew.h>
#include <GL/glu.h>

void C3DModel::PrefetchTexture(const char* path)
{
    if (IsSoundForDevil(path))
        PrefetchImage(path);
}

int C3DModel::LoadTexture(const char* path, int* textureName, std::string* why)
{
    // A folder, a FIFO or a device under an image's name is no image: said so, and never opened.
    const std::string instead = DescribeUnfitInput(path, kLargestImageFile);
    if (!instead.empty()) {
        if (why != nullptr)
            *why = instead;
        return -1;
    }
    if (!IsSoundForDevil(path))
        return -1;
    DecodedImage image;
    std::string failure;
    if (DecodeImage(path, &image, &failure) != DecodeResult::kDecoded) {
        if (why != nullptr && !failure.empty())
            *why = std::string(path) + ": " + failure;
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
    gluBuild2DMipmaps(GL_TEXTURE_2D, image.bytesPerPixel, image.width, image.height, GLenum(image.format),
                      GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    *textureName = int(textureId);
    return 0;
}
