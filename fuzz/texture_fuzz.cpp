// Fuzz target: arbitrary bytes as a texture image through C3DModel::LoadTexture as the program takes it:
// the header checks, DevIL's loading and the conversion to 8-bit colour in the decoding child of one
// session (replaced whenever an input ends it), and the mipmapped upload into a hidden GLUT window's
// context. Uses the texture loader; deletes the texture each input made.
//
// DevIL picks its reader by the file name's extension, so the first byte picks the extension and the
// rest is the file.
#include "model/imagedecoder.h"
#include "model/modelloader.h"
#include "support/glcontext.h"

#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const kExtensions[] = {"png", "bmp", "tga", "jpg", "pcx", "gif", "dds", "tif", "psd", "ppm"};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

std::string folder;
ImageDecoderSession* decoding = nullptr; // ended (and its child reaped) at exit

void RemoveFolder() { rmdir(folder.c_str()); }
void EndDecoding() { delete decoding; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureGLContext(64, 64);
    char name[] = "/tmp/quillmoor-fuzz-image-XXXXXX";
    if (!mkdtemp(name))
        std::abort();
    folder = name;
    std::atexit(RemoveFolder);
    decoding = new ImageDecoderSession();
    std::atexit(EndDecoding);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string path = folder + "/image." + kExtensions[data[0] % kExtensionCount];
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data + 1, 1, size - 1, out) != size - 1 || std::fclose(out) != 0)
        std::abort();

    C3DModel model;
    int texture = 0;
    if (model.LoadTexture(path.c_str(), &texture) == 0) {
        const GLuint name = GLuint(texture);
        glDeleteTextures(1, &name);
    }
    std::remove(path.c_str());
    return 0;
}
