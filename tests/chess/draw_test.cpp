// Drawing a scene object with real OpenGL: what it binds, what it leaves in force, and where it draws.
#include "chess/object3d.h"
#include "model/modelloader.h"
#include "support/fixture3ds.h"
#include "support/glcontext.h"
#include "support/capture.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The view spans -2..2 in x and y; the object's quad is upright in it (model z becomes scene y).
constexpr float kView = 2.0f;

// One RGB sample read back from the frame.
struct Pixel {
    unsigned char r, g, b;
};

// A model of two meshes: a rectangle x -0.5..0.5, model z 0.5..1.5, textured with a solid green image,
// and an untextured triangle that lies flat (edge-on in this view).
class DrawTest : public ::testing::Test {
protected:
    // Writes a PNG and a 3DS file into a temporary models folder, loads the model, then sets a
    // fixed state that each test changes or compares against.
    void SetUp() override
    {
        EnsureGLContext();
        std::filesystem::create_directory(folder + "/models");
        // The external convert tool must be installed; it writes the 2x2 solid green image that
        // the quad's material names.
        ASSERT_EQ(
            RunProcess({"convert", "-size", "2x2", "xc:#00ff00", folder + "/models/green.png"}, folder).exitStatus,
            0);
        Lib3dsFile* file = lib3ds_file_new();
        fixture3ds::AddMaterial(file, "green", "green.png");
        fixture3ds::AddMesh(file, "quad", {-0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 1.5f, -0.5f, 0, 1.5f},
                            {0, 0, 1, 0, 1, 1, 0, 1}, {{0, 1, 2}, {0, 2, 3}}, "green");
        fixture3ds::AddTriangles(file, "plain", 1);
        const std::string path = folder + "/models/quad.3ds";
        ASSERT_TRUE(fixture3ds::SaveAndFree(file, path));
        // The loader finds textures through textureFolder; it is pointed at the temporary folder
        // only for this load and set back to "models" afterwards.
        std::snprintf(textureFolder, sizeof textureFolder, "%s/models", folder.c_str());
        CaptureStdout([&] { model.Load(path.c_str()); });
        std::snprintf(textureFolder, sizeof textureFolder, "models");
        // Two meshes give six entries, three each; entries 3 and 4 are taken as the texture and
        // buffer names that stay bound after a draw.
        const std::vector<int>& drawList = *model.GetDrawList();
        ASSERT_EQ(drawList.size(), 6u);
        ASSERT_TRUE(drawList[0] != 0 || drawList[3] != 0) << "the quad has its texture";
        lastTexture = drawList[3];
        lastBuffer = drawList[4];

        // A flat, unlit view straight down -z, texturing on, everything drawn.
        glViewport(0, 0, kWindowWidth, kWindowHeight);
        // The orthographic box maps x and y from -2 to 2 onto the whole viewport, so At can turn
        // scene coordinates into pixels.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-kView, kView, -kView, kView, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        // Modulate with a white current colour leaves the texel colour unchanged, so a pixel shows
        // exactly which texture was bound.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor3f(1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        // Whatever is bound before a draw: a red texture and a buffer of its own.
        const unsigned char red[3] = {255, 0, 0};
        glGenTextures(1, &redTexture);
        glBindTexture(GL_TEXTURE_2D, redTexture);
        // The default minifying filter needs mipmaps; without this, the one-level red texture
        // would be incomplete and would not sample as red.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, red);
        // Bound before every draw so the tests can see whether Draw replaces the array buffer
        // binding.
        glGenBuffers(1, &otherBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, otherBuffer);
    }

    // The colour at a point of the view.
    static Pixel At(float x, float y)
    {
        // Scales the view position to a pixel index; with x = 1 the column is (1 + 2) / 4 = 0.75
        // of the window width.
        const int column = static_cast<int>((x + kView) / (2 * kView) * kWindowWidth);
        const int row = static_cast<int>((y + kView) / (2 * kView) * kWindowHeight);
        const std::vector<unsigned char> rgb = ReadPixels(column, row, 1, 1);
        return {rgb[0], rgb[1], rgb[2]};
    }

    static GLint Integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    // Declared before folder, which refers to temp.path, so temp is built first.
    const ScopedTempDir temp{"quillmoor-draw"};
    const std::string& folder = temp.path;
    C3DModel model;
    GLuint redTexture = 0;
    GLuint otherBuffer = 0;
    GLint lastTexture = 0;  // the names of the mesh drawn last
    GLint lastBuffer = 0;
};

// Compares the current front specular colour and shininess exactly with what the test expects.
void ExpectMaterial(const GLfloat (&specular)[4], GLfloat shininess)
{
    GLfloat actual[4];
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, actual);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(actual[i], specular[i]) << "specular " << i;
    GLfloat actualShininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &actualShininess);
    EXPECT_EQ(actualShininess, shininess);
}

// The margins of 20 allow small rounding away from 0 and 255 in the read-back colours.
bool IsGreen(Pixel p)
{
    return p.r < 20 && p.g > 235 && p.b < 20;
}
bool IsRed(Pixel p)
{
    return p.r > 235 && p.g < 20 && p.b < 20;
}
bool IsBlack(Pixel p)
{
    return p.r < 20 && p.g < 20 && p.b < 20;
}

}  // namespace

// An invisible object must leave the bindings, the enabled arrays, the material and the modelview
// matrix as they were, and draw no pixel.
TEST_F(DrawTest, InvisibleObjectChangesNothing)
{
    C3DObject piece(&model);
    piece.SetPosition(1, 0.25f, 0);
    piece.SetVisible(false);
    const GLfloat specular[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 7);
    glTranslatef(0.1f, 0.2f, 0.3f);
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    // The flag values used by the other tests, each with the object hidden.
    for (int flags : {0, 1, 2, 5})
        piece.Draw(flags);

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(redTexture));
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(otherBuffer));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    ExpectMaterial(specular, 7.0f);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]);
    // The frame was cleared to black in SetUp, so any non-zero byte means something was drawn.
    for (unsigned char c : ReadFramePixels())
        ASSERT_EQ(c, 0) << "nothing drawn";
}

TEST_F(DrawTest, OnlyTheTexturedFlagBindsTheTexture)
{
    struct Case {
        int flags;
        bool bindsTheModelsTexture;
    };
    // The quad at the origin covers y 0.5 to 1.5, so (0, 1) lies inside it, and (0, -1) does when
    // mirrored; red there means the red texture stayed bound.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{1, true}, Case{5, true}}) {
        glBindTexture(GL_TEXTURE_2D, redTexture);
        glClear(GL_COLOR_BUFFER_BIT);
        C3DObject piece(&model);
        piece.Draw(c.flags);
        const bool mirrored = c.flags & DRAW_MIRRORED;
        const Pixel p = At(0, mirrored ? -1 : 1);
        const GLint expectedBinding = c.bindsTheModelsTexture ? lastTexture : static_cast<GLint>(redTexture);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), expectedBinding) << "flags " << c.flags;
        if (c.bindsTheModelsTexture)
            EXPECT_TRUE(IsGreen(p)) << "flags " << c.flags << ": the model's own texture";
        else
            EXPECT_TRUE(IsRed(p)) << "flags " << c.flags << ": drawn with whatever texture was bound";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// At scale 0.5 the quad becomes x 0.75..1.25 and y 0.5..1.0 after the 0.25 lift, so (1, 0.75) is
// green and both (1, 1.25) and (0.6, 0.75) lie outside it.
TEST_F(DrawTest, PlacedScaledAndMirrored)
{
    struct Case {
        const char* name;
        int flags;
        float scale;
        std::vector<std::pair<float, float>> green, black;
    };
    // At (1, 0.25, 0) the quad covers x 0.5..1.5 and y 0.75..1.75 (scale 1); the mirror is applied last,
    // so the height 0.25 is reflected too: y -1.75..-0.75.
    const Case cases[] = {
        {"upright", DRAW_TEXTURED, 1.0f, {{1, 1.25f}, {0.6f, 1.7f}}, {{1, 0.6f}, {1, -1.25f}, {0, 1.25f}}},
        {"mirrored", DRAW_TEXTURED | DRAW_MIRRORED, 1.0f, {{1, -1.25f}, {0.6f, -1.7f}}, {{1, 1.25f}, {1, -0.6f}}},
        {"half size about the origin of the model",
         DRAW_TEXTURED,
         0.5f,
         {{1, 0.75f}},
         {{1, 1.25f}, {0.6f, 0.75f}}},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        C3DObject piece(&model);
        piece.SetPosition(1, 0.25f, 0);
        piece.SetScale(c.scale);
        piece.Draw(c.flags);
        for (const auto& [x, y] : c.green)
            EXPECT_TRUE(IsGreen(At(x, y))) << c.name << " at " << x << ", " << y;
        for (const auto& [x, y] : c.black)
            EXPECT_TRUE(IsBlack(At(x, y))) << c.name << " at " << x << ", " << y;
    }
}

// A draw sets the material even for a model without meshes and restores the modelview matrix; only
// a model with meshes leaves its arrays enabled.
TEST_F(DrawTest, LeavesTheLastMeshBoundAndItsMaterialInForce)
{
    C3DModel empty;
    for (C3DModel* drawn : {&model, &empty}) {
        const bool hasMeshes = drawn == &model;
        SCOPED_TRACE(hasMeshes ? "the quad model" : "a model without meshes");
        glLoadIdentity();
        glMaterialf(GL_FRONT, GL_SHININESS, 1);
        C3DObject piece(drawn);
        piece.Draw(DRAW_TEXTURED);

        const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 4.0f};
        ExpectMaterial(specular, 32.0f);
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "the matrix is popped";
        if (!hasMeshes)
            continue;

        EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), lastBuffer) << "the last mesh's buffer";
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY})
            EXPECT_TRUE(glIsEnabled(array));
        // A stride of 36 bytes is nine floats per vertex: position, normal and a three-component
        // texture coordinate, at byte offsets 0, 12 and 24 of the bound buffer.
        EXPECT_EQ(Integer(GL_VERTEX_ARRAY_STRIDE), 36);
        EXPECT_EQ(Integer(GL_NORMAL_ARRAY_STRIDE), 36);
        EXPECT_EQ(Integer(GL_TEXTURE_COORD_ARRAY_STRIDE), 36);
        EXPECT_EQ(Integer(GL_VERTEX_ARRAY_SIZE), 3);
        EXPECT_EQ(Integer(GL_TEXTURE_COORD_ARRAY_SIZE), 3);
        const std::pair<GLenum, std::uintptr_t> offsets[] = {
            {GL_VERTEX_ARRAY_POINTER, 0}, {GL_NORMAL_ARRAY_POINTER, 12}, {GL_TEXTURE_COORD_ARRAY_POINTER, 24}};
        for (const auto& [pointer, offset] : offsets) {
            void* value = nullptr;
            glGetPointerv(pointer, &value);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(value), offset);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
