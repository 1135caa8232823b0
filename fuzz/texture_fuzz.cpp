// Fuzz target: arbitrary bytes as a texture image through C3DModel::LoadTexture as the program takes it:
// the header checks, DevIL's loading and the conversion to 8-bit colour in the decoding child of one
// session (replaced whenever an input ends it), and the mipmapped upload into a hidden GLUT window's
// context. Uses the texture loader; deletes the texture each input made, and counts at exit how the inputs
// of each extension ended.
//
// DevIL picks its reader by the file name's extension, so the first byte picks the extension and the
// rest is the file.
#include "model/imagedecoder.h"
#include "model/modelloader.h"
#include "support/glcontext.h"
#include "support/tempdir.h"

#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char* const kExtensions[] = {"png", "bmp", "tga", "jpg", "pcx", "gif", "dds", "tif", "psd", "ppm"};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

std::unique_ptr<ScopedTempDir> folder;    // made at set-up, removed at exit
ImageDecoderSession* decoding = nullptr;  // ended (and its child reaped) at exit

// Inputs per extension and how each ended, printed at exit: what a run covered, format by format.
enum Outcome { kTextured, kMissing, kCrashed, kTooLarge, kTimedOut, kNotRegular, kOutcomeCount };
const char* const kOutcomeNames[kOutcomeCount] = {"textured",  "missing",   "crashed",
                                                  "too large", "timed out", "no regular file"};
unsigned long outcomes[kExtensionCount][kOutcomeCount];

Outcome OutcomeOf(int result, const std::string& why)
{
    if (result == 0)
        return kTextured;
    if (why.empty())
        return kMissing;
    if (why.find("crashed") != std::string::npos)
        return kCrashed;
    if (why.find("larger than") != std::string::npos)
        return kTooLarge;
    if (why.find("took longer") != std::string::npos)
        return kTimedOut;
    return kNotRegular;
}

void PrintOutcomes()
{
    std::fprintf(stderr, "texture inputs by extension:\n");
    for (size_t e = 0; e < kExtensionCount; ++e) {
        unsigned long total = 0;
        for (unsigned long count : outcomes[e])
            total += count;
        std::fprintf(stderr, "  %s %lu:", kExtensions[e], total);
        for (int o = 0; o < kOutcomeCount; ++o)
            std::fprintf(stderr, " %s %lu%s", kOutcomeNames[o], outcomes[e][o],
                         o + 1 < kOutcomeCount ? "," : "\n");
    }
}

void EndDecoding()
{
    delete decoding;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureGLContext(64, 64);
    folder = std::make_unique<ScopedTempDir>("quillmoor-fuzz-image");
    decoding = new ImageDecoderSession();
    std::atexit(EndDecoding);
    std::atexit(PrintOutcomes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t extension = data[0] % kExtensionCount;
    const std::string path = folder->path + "/image." + kExtensions[extension];
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data + 1, 1, size - 1, out) != size - 1 || std::fclose(out) != 0)
        std::abort();

    C3DModel model;
    int texture = 0;
    std::string why;
    const int result = model.LoadTexture(path.c_str(), &texture, &why);
    ++outcomes[extension][OutcomeOf(result, why)];
    if (result == 0) {
        const GLuint name = GLuint(texture);
        glDeleteTextures(1, &name);
    }
    std::remove(path.c_str());
    return 0;
}
