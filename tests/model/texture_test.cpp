// The texture loader on real image files through DevIL into real OpenGL textures: what the texture
// holds afterwards, its wrapping, and what a failed load leaves behind.
#include "model/modelloader.h"
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/tempdir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kImages = std::string(QUILLMOOR_FIXTURE_DIR) + "/images";

using Rgba = std::array<int, 4>;
const Rgba kRed = {255, 0, 0, 255};
const Rgba kLime = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kYellow = {255, 255, 0, 255};

// Level 0 of the bound texture, texel by texel, row by row.
std::vector<Rgba> BoundTexels()
{
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> bytes(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Rgba> texels;
    for (size_t i = 0; i < bytes.size(); i += 4)
        texels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return texels;
}

GLuint LastTextureName()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glDeleteTextures(1, &name);
    return name;
}

struct ImageCase {
    const char* file;
    int alphaBits;             // 0: three components, 8: four
    std::vector<Rgba> texels;  // level 0 in the row order DevIL delivers
};

void PrintTo(const ImageCase& image, std::ostream* os)
{
    *os << image.file;
}

class TextureImageTest : public testing::TestWithParam<ImageCase> {
protected:
    void SetUp() override { EnsureGLContext(); }
    C3DModel model;
};

TEST_P(TextureImageTest, ImageBecomesAMipmappedRepeatingTextureLeftBound)
{
    const ImageCase& image = GetParam();
    int name = -7;
    ASSERT_EQ(model.LoadTexture((kImages + "/" + image.file).c_str(), &name), 0);
    ASSERT_GT(name, 0);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, name);
    EXPECT_EQ(BoundTexels(), image.texels);
    GLint alphaBits = -1, levels1Width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levels1Width);
    EXPECT_EQ(alphaBits, image.alphaBits);
    EXPECT_EQ(levels1Width, 1) << "the mipmap chain is built";

    const GLenum parameters[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER,
                                  GL_TEXTURE_MIN_FILTER};
    const GLint values[4] = {GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
    for (int i = 0; i < 4; ++i) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameters[i], &value);
        EXPECT_EQ(value, values[i]) << "parameter " << parameters[i];
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

const Rgba kLimeHalf = {0, 255, 0, 127};
const Rgba kBlueQuarter = {0, 0, 255, 64};
const Rgba kYellowClear = {255, 255, 0, 0};

INSTANTIATE_TEST_SUITE_P(Images, TextureImageTest,
                         testing::Values(ImageCase{"rgb.png", 0, {kRed, kLime, kBlue, kYellow}},
                                         ImageCase{"rgba.png", 8, {kRed, kLimeHalf, kBlueQuarter, kYellowClear}},
                                         // DevIL delivers these as GL_BGR, and BMP rows bottom first.
                                         ImageCase{"bgr.bmp", 0, {kBlue, kYellow, kRed, kLime}},
                                         ImageCase{"bgr.tga", 0, {kRed, kLime, kBlue, kYellow}},
                                         // Palette indices and 16-bit channels are turned into 8-bit colour.
                                         ImageCase{"palette.png", 0, {kRed, kLime, kBlue, kYellow}},
                                         ImageCase{"deep.png", 0, {kRed, kLime, kBlue, kYellow}}),
                         [](const testing::TestParamInfo<ImageCase>& image) {
                             return ParamName(image.param.file);
                         });

TEST(TextureTest, ImageThatCannotBeLoadedLeavesNoTextureAndTheOutputUntouched)
{
    EnsureGLContext();
    C3DModel model;
    // sixteen-bit-damaged.tga: DevIL names its 2-byte pixels BGR, which the upload would read past.
    for (const std::string& path :
         {kImages + "/nothere.png", kImages + "/broken.png", kImages + "/sixteen-bit-damaged.tga"}) {
        SCOPED_TRACE(path);
        const GLuint last = LastTextureName();
        GLint boundBefore = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
        int name = 12345;
        EXPECT_EQ(model.LoadTexture(path.c_str(), &name), -1);
        EXPECT_EQ(name, 12345);
        for (GLuint next = last + 1; next < last + 4; ++next)
            EXPECT_FALSE(glIsTexture(next)) << "texture " << next << " exists";
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, boundBefore);
    }
}

// A BMP header of the given width, height and bits per pixel (uncompressed), pixel data at byte 54.
std::string BmpHeader(uint32_t width, uint32_t height, uint16_t bitsPerPixel)
{
    std::string header(54, '\0');
    auto put = [&header](size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            header[at + i] = char(value >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, bitsPerPixel, 2);
    return header;
}

struct ImageFileCase {
    const char* file;
    std::string bytes;
    int result;
};

void PrintTo(const ImageFileCase& c, std::ostream* os)
{
    *os << c.file;
}

class ImageFileTest : public testing::TestWithParam<ImageFileCase> {};

// DevIL loops for ever on a PNM header that ends early, frees the pixels of a short binary PNM twice,
// and overruns its buffer for a BMP whose size wraps round in 32 bits; the loader refuses these files
// before DevIL reads them.
TEST_P(ImageFileTest, DamagedPnmAndBmpImagesAreRefusedAndSoundOnesLoad)
{
    EnsureGLContext();
    const ImageFileCase& c = GetParam();
    const std::string path = testing::TempDir() + c.file;
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
    std::fclose(out);
    C3DModel model;
    int name = 12345;
    EXPECT_EQ(model.LoadTexture(path.c_str(), &name), c.result);
    if (c.result == 0) {
        EXPECT_EQ(BoundTexels(), (std::vector<Rgba>{kRed, kLime, kBlue, kYellow}));
    }
    std::remove(path.c_str());
}

const std::string kPixels = std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\0", 12);

INSTANTIATE_TEST_SUITE_P(
    Files, ImageFileTest,
    testing::Values(ImageFileCase{"sound.ppm", "P6\n# two by two\n2 2\n255\n" + kPixels, 0},
                    ImageFileCase{"short.ppm", "P6\n2 2\n255\n" + kPixels.substr(0, 3), -1},
                    ImageFileCase{"comment-to-the-end.ppm", "P6\n2 2 # no line end", -1},
                    ImageFileCase{"no-magic.ppm", "#", -1},
                    ImageFileCase{"nul-bytes.ppm", std::string("\0\0 ", 3), -1},
                    ImageFileCase{"no-maximum.pgm", "P5 2 2", -1},
                    ImageFileCase{"huge.ppm", "P6 99999999 99999999 255\n" + kPixels, -1},
                    ImageFileCase{"short-no-extension", "P5\n4 4\n255\n" + kPixels, -1},
                    ImageFileCase{"magic-run-on.pbm", "P42\n\n2\n\xb0\n", -1},
                    ImageFileCase{"comment-to-carriage-return.pbm", "P4#\n2#\r00#\r\n#", -1},
                    // Rows of 8 bytes (two BGR pixels and padding), in the order DevIL delivers them.
                    ImageFileCase{"sound.bmp",
                                  BmpHeader(2, 2, 24) + std::string("\0\0\xff\0\xff\0\0\0", 8) +
                                      std::string("\xff\0\0\0\xff\xff\0\0", 8),
                                  0},
                    ImageFileCase{"wrapping.bmp", BmpHeader(0x01000002, 0x100, 24) + kPixels, -1},
                    ImageFileCase{"short.bmp", BmpHeader(2, 2, 24) + kPixels.substr(0, 8), -1}),
    [](const testing::TestParamInfo<ImageFileCase>& image) { return ParamName(image.param.file); });

TEST(TextureTest, CoordinatesOutsideZeroToOneRepeat)
{
    EnsureGLContext();
    C3DModel model;
    int name = 0;
    ASSERT_EQ(model.LoadTexture((kImages + "/rgb.png").c_str(), &name), 0);

    // A 4 x 4 pixel square spanning s 0..2 and t -1..1: one texel per pixel, each texel twice per axis.
    glViewport(0, 0, 4, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, -1);
    glVertex2f(-1, -1);
    glTexCoord2f(2, -1);
    glVertex2f(1, -1);
    glTexCoord2f(2, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);

    const std::vector<unsigned char> pixels = ReadPixels(0, 0, 4, 4, PixelFormat::Rgba);
    const Rgba rows[2][2] = {{kRed, kLime}, {kBlue, kYellow}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const unsigned char* p = &pixels[4 * (4 * y + x)];
            const Rgba& want = rows[y % 2][x % 2];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], want[c], 2) << "pixel " << x << "," << y;
        }
    }
}

}  // namespace

namespace {

// What is not a regular file is no image: the loader says what it is, opens nothing and decodes nothing
// (a FIFO without a writer would block, a device would never end).
TEST(TextureTest, NoRegularFileIsNoTextureAndTheReasonNamesIt)
{
    EnsureGLContext();
    ScopedTempDir folder("quillmoor-texture");
    const std::string directory = folder.path + "/folder.png";
    const std::string fifo = folder.path + "/fifo.png";
    const std::string device = folder.path + "/zero.png";
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
    C3DModel model;
    for (const std::string& path : {directory, fifo, device}) {
        SCOPED_TRACE(path);
        int name = 12345;
        std::string why;
        EXPECT_EQ(model.LoadTexture(path.c_str(), &name, &why), -1);
        EXPECT_EQ(name, 12345);
        EXPECT_EQ(why.rfind(path + " is a", 0), 0u) << why;
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    }
}

}  // namespace
