// Real frames of the replay, drawn by the hub's Render on Mesa and read back with glReadPixels: what a
// viewer sees (checker, mirror image, shadow, read-out, sky) and the GL state a frame leaves behind.
#include "app/chessscene.h"
#include "app/startup.h"
#include "chess/object3d.h"
#include "support/capture.h"
#include "support/glcontext.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The back buffer as RGB bytes, rows from the bottom as GL numbers them.
struct Image {
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * kWindowWidth + x) * 3]; }
    // Mean brightness of the (2r+1)^2 pixels around (x, y), 0 to 255.
    float Luminance(int x, int y, int r = 2) const
    {
        float sum = 0;
        int count = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                const unsigned char* p = At(i, j);
                sum += (p[0] + p[1] + p[2]) / 3.0f;
                ++count;
            }
        return sum / count;
    }
};

struct Pixel {
    int x = 0;
    int y = 0;
};

bool Inside(const Pixel& p, int margin = 3)
{
    return p.x >= margin && p.y >= margin && p.x < kWindowWidth - margin && p.y < kWindowHeight - margin;
}

// The light's horizontal direction as seen from the board centre; shadows fall the other way.
CVector3 TowardLight()
{
    return CVector3(lightPosition.x, 0, lightPosition.z) / std::hypot(lightPosition.x, lightPosition.z);
}

// The hub started as the program starts it, in the runnable folder with the real models and shaders.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGLContext();
        ASSERT_EQ(chdir(QUILLMOOR_RUN_DIR), 0);
        SceneStartup startup;
        CaptureStdout([&] { startup = StartScene(scene); });
        ASSERT_TRUE(startup.shadowsReady);
        ASSERT_NE(scene.board, nullptr);
        scene.Reshape(kWindowWidth, kWindowHeight);
    }

    void LookFrom(float yaw, float pitch, float distance)
    {
        scene.camera->SetYaw(yaw);
        scene.camera->SetPitch(pitch);
        scene.camera->SetDistance(distance);
        scene.UpdateCameraMatrices();
    }

    // The camera's horizontal direction as seen from the board centre.
    CVector3 TowardCamera() const
    {
        const CMatrix4 eye = scene.cameraView.RigidInverse();
        const float x = eye.Data()[12];
        const float z = eye.Data()[14];
        return CVector3(x, 0, z) / std::hypot(x, z);
    }

    // Turns the camera round the board until it stands on the side the light comes from.
    void LookFromTheLightSide(float pitch, float distance)
    {
        float best = 0;
        float bestAlignment = -2;
        for (float yaw = 0; yaw < 360; yaw += 1) {
            LookFrom(yaw, pitch, distance);
            const CVector3 eye = TowardCamera();
            const float alignment = eye.x * TowardLight().x + eye.z * TowardLight().z;
            if (alignment > bestAlignment) {
                bestAlignment = alignment;
                best = yaw;
            }
        }
        LookFrom(best, pitch, distance);
    }

    Pixel Project(const CVector3& world) const
    {
        GLdouble model[16], projection[16];
        for (int i = 0; i < 16; ++i) {
            model[i] = scene.cameraView.Data()[i];
            projection[i] = scene.cameraProjection.Data()[i];
        }
        const GLint viewport[4] = {0, 0, kWindowWidth, kWindowHeight};
        GLdouble x = 0, y = 0, z = 0;
        gluProject(world.x, world.y, world.z, model, projection, viewport, &x, &y, &z);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }

    // A failing test leaves its last frame as a picture to look at.
    void TearDown() override
    {
        if (!HasFailure() || lastFrame.rgb.empty())
            return;
        const std::string path = std::string("/tmp/quillmoor-") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm";
        std::string ppm = "P6\n" + std::to_string(kWindowWidth) + " " + std::to_string(kWindowHeight) + "\n255\n";
        for (int y = kWindowHeight - 1; y >= 0; --y)
            ppm.append(reinterpret_cast<const char*>(lastFrame.At(0, y)), kWindowWidth * 3);
        WriteFile(path, ppm);
        std::printf("last frame: %s\n", path.c_str());
    }

    Image Frame()
    {
        scene.Render();
        lastFrame = Image{ReadFramePixels()};
        return lastFrame;
    }

    C3DObject* PieceAt(int row, char column)
    {
        for (auto* list : {&scene.whitePieces, &scene.blackPieces})
            for (C3DObject* piece : *list)
                if (piece->IsAt(row, column))
                    return piece;
        return nullptr;
    }

    // Hides every piece but `shown` (none when null).
    void ShowOnly(C3DObject* shown)
    {
        for (auto* list : {&scene.whitePieces, &scene.blackPieces})
            for (C3DObject* piece : *list)
                piece->SetVisible(piece == shown);
    }

    CChessScene scene;
    Image lastFrame;
};

float SquareCentre(int index)
{
    return (index - 3.5f) * 19.8f / 8;
}

// The hub started in a folder that holds the real models but no shader files: the program does not link,
// and every pass draws with the fixed-function pipeline instead.
class FallbackFrameTest : public FrameTest {
protected:
    void SetUp() override
    {
        EnsureGLContext();
        ASSERT_EQ(chdir(folder.path.c_str()), 0);
        ASSERT_EQ(symlink(QUILLMOOR_RUN_DIR "/models", "models"), 0);
        CaptureStdout([&] { StartScene(scene); });
        GLint linked = GL_TRUE;
        glGetProgramiv(scene.shaderProgram, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, GL_FALSE);
        ASSERT_NE(scene.board, nullptr);
        scene.Reshape(kWindowWidth, kWindowHeight);
    }

    void ShowAllPieces()
    {
        for (auto* list : {&scene.whitePieces, &scene.blackPieces})
            for (C3DObject* piece : *list)
                piece->SetVisible(true);
    }

    const ScopedTempDir folder{"quillmoor-fallback"};
};

} // namespace

TEST_F(FrameTest, BoardShowsItsCheckerUnderTheCamera)
{
    ShowOnly(nullptr);
    LookFromTheLightSide(60, 36);  // the light's highlight then falls outside the view
    Frame();
    const Image image = Frame();

    // Neighbouring squares differ in brightness, the squares of one colour brighter than their
    // neighbours; the light's glow near the board's edge may wash out a few.
    int lighterEven = 0;
    int darkerEven = 0;
    int pairs = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const Pixel p = Project(CVector3(SquareCentre(row), 0, SquareCentre(column)));
            ASSERT_TRUE(Inside(p)) << row << ", " << column;
            for (const auto& [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
                if (row + dr > 7 || column + dc > 7)
                    continue;
                const Pixel q = Project(CVector3(SquareCentre(row + dr), 0, SquareCentre(column + dc)));
                const float a = image.Luminance(p.x, p.y);
                const float b = image.Luminance(q.x, q.y);
                const bool even = (row + column) % 2 == 0;
                const bool contrast = std::fabs(a - b) > 20.0f;
                lighterEven += (contrast && even == (a > b)) ? 1 : 0;
                darkerEven += (contrast && even != (a > b)) ? 1 : 0;
                ++pairs;
            }
        }
    EXPECT_GE(std::max(lighterEven, darkerEven), pairs * 9 / 10) << lighterEven << " and " << darkerEven << " of " << pairs;
}

// A piece standing on the board is mirrored in it; the same piece off the board has no mirror image,
// because the reflection is drawn only where the board covers the screen.
TEST_F(FrameTest, MirrorImageShowsOnlyInsideTheBoardOutline)
{
    C3DObject* king = PieceAt(1, 'e');
    ASSERT_NE(king, nullptr);
    LookFromTheLightSide(20, 40);
    const CVector3 towardCamera = TowardCamera();

    struct Case {
        const char* where;
        CVector3 base;
        bool mirrored;
    };
    const Case cases[] = {
        {"board centre", CVector3(0, 0, 0), true},
        {"off the board, toward the camera", towardCamera * 14.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ShowOnly(king);
        king->SetPosition(c.base.x, c.base.y, c.base.z);
        Frame();
        const Image with = Frame();
        ShowOnly(nullptr);
        const Image without = Frame();

        const Pixel body = Project(c.base + CVector3(0, 1.5f, 0));
        ASSERT_TRUE(Inside(body)) << c.where;
        EXPECT_GT(std::fabs(with.Luminance(body.x, body.y) - without.Luminance(body.x, body.y)), 10.0f)
            << c.where << ": the piece itself is drawn";

        float change = 0;
        for (float depth : {1.5f, 2.0f, 2.5f}) {
            const Pixel mirror = Project(c.base - CVector3(0, depth, 0));
            ASSERT_TRUE(Inside(mirror)) << c.where;
            change = std::max(change, std::fabs(with.Luminance(mirror.x, mirror.y, 1) -
                                                 without.Luminance(mirror.x, mirror.y, 1)));
        }
        if (c.mirrored)
            EXPECT_GT(change, 6.0f) << c.where;
        else
            EXPECT_LT(change, 1.0f) << c.where;
    }
}

TEST_F(FrameTest, PieceShadowDarkensTheBoardAwayFromTheLight)
{
    C3DObject* king = PieceAt(1, 'e');
    ASSERT_NE(king, nullptr);
    king->SetPosition(0, 0, 0);
    LookFrom(0, 90, 30);  // from straight above: the piece hides neither side

    ShowOnly(king);
    Frame();
    const Image with = Frame();
    ShowOnly(nullptr);
    const Image without = Frame();

    const Pixel away = Project(TowardLight() * -2.0f);
    const Pixel toward = Project(TowardLight() * 2.5f);
    ASSERT_TRUE(Inside(away));
    ASSERT_TRUE(Inside(toward));
    EXPECT_LT(with.Luminance(away.x, away.y), 0.75f * without.Luminance(away.x, away.y)) << "in the shadow";
    EXPECT_GT(with.Luminance(toward.x, toward.y), 0.95f * without.Luminance(toward.x, toward.y)) << "in the light";
}

TEST_F(FrameTest, ReadoutIsGreyTextInTheTopLeftCorner)
{
    scene.fps = 60.0f;
    const Image image = Frame();
    // Counts the read-out's grey (0.5 of full) in a band of rows, counted from the top edge.
    const auto greyPixels = [&](int fromTop, int toTop, int left, int right) {
        int count = 0;
        for (int top = fromTop; top < toTop; ++top)
            for (int x = left; x < right; ++x) {
                const unsigned char* p = image.At(x, kWindowHeight - 1 - top);
                count += (p[0] == p[1] && p[1] == p[2] && (p[0] == 127 || p[0] == 128)) ? 1 : 0;
            }
        return count;
    };
    // "60.000000 fps" stands on the line 40 pixels below the top edge, 18-pixel letters.
    EXPECT_GT(greyPixels(20, 45, 0, 140), 100);
    EXPECT_LT(greyPixels(50, 75, 0, 140), 10) << "nothing grey below the text";
    EXPECT_LT(greyPixels(20, 45, 160, 300), 10) << "the text ends after \"fps\"";
}

TEST_F(FrameTest, ReadoutStandsOutFromTheSkyBoxFromEveryCameraAngle)
{
    // The replay's camera all the way round: behind the grey read-out lies the sky box's horizon band,
    // which must stay darker than the text (the sky box shows at half brightness from the second frame).
    scene.fps = 60.0f;
    for (float yaw = 0; yaw < 360; yaw += 30) {
        SCOPED_TRACE("yaw " + std::to_string(static_cast<int>(yaw)));
        LookFrom(yaw, 30, 25);
        Frame();
        const Image image = Frame();
        std::vector<float> behind;
        for (int top = 20; top < 45; ++top)
            for (int x = 0; x < 140; ++x) {
                const unsigned char* p = image.At(x, kWindowHeight - 1 - top);
                const bool text = p[0] == p[1] && p[1] == p[2] && (p[0] == 127 || p[0] == 128);
                if (!text)
                    behind.push_back((p[0] + p[1] + p[2]) / 3.0f);
            }
        ASSERT_GT(behind.size(), 2000u);
        std::sort(behind.begin(), behind.end());
        const float median = behind[behind.size() / 2];
        const float brightest = behind[behind.size() * 95 / 100];
        EXPECT_LT(median, 128 - 48) << "yaw " << yaw << ": the read-out's grey stands over a background this bright";
        EXPECT_LT(brightest, 128 - 24) << "yaw " << yaw << ": the brightest twentieth of the read-out's background";
    }
}

TEST_F(FrameTest, SkyIsAtFullBrightnessInTheFirstFrameAndHalfFromTheSecond)
{
    LookFrom(0, 10, 30);
    const Pixel sky = {kWindowWidth / 2, kWindowHeight - 60};
    const Image first = Frame();
    const Image second = Frame();
    const Image third = Frame();
    ASSERT_GT(first.Luminance(sky.x, sky.y, 0), 30.0f);
    for (int channel = 0; channel < 3; ++channel) {
        const int full = first.At(sky.x, sky.y)[channel];
        EXPECT_NEAR(second.At(sky.x, sky.y)[channel], full / 2.0, 1.5) << "channel " << channel;
        EXPECT_EQ(third.At(sky.x, sky.y)[channel], second.At(sky.x, sky.y)[channel]) << "channel " << channel;
    }
}

TEST_F(FrameTest, FrameLeavesTheStateTheNextFrameExpects)
{
    Frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "start-up and one frame raise no GL error";
    const struct {
        GLenum cap;
        bool enabled;
    } caps[] = {
        {GL_DEPTH_TEST, true}, {GL_STENCIL_TEST, false}, {GL_BLEND, false},
        {GL_LIGHTING, false},  {GL_TEXTURE_2D, false},   {GL_POLYGON_OFFSET_FILL, false},
        {GL_CULL_FACE, true},
    };
    for (const auto& c : caps)
        EXPECT_EQ(glIsEnabled(c.cap) == GL_TRUE, c.enabled) << "cap 0x" << std::hex << c.cap;

    const struct {
        GLenum name;
        GLint value;
    } integers[] = {
        {GL_FRAMEBUFFER_BINDING_EXT, 0}, {GL_ACTIVE_TEXTURE, GL_TEXTURE0}, {GL_MATRIX_MODE, GL_MODELVIEW},
        {GL_CULL_FACE_MODE, GL_BACK},    {GL_SHADE_MODEL, GL_FLAT},        {GL_CURRENT_PROGRAM, 0},
        {GL_MODELVIEW_STACK_DEPTH, 1},   {GL_PROJECTION_STACK_DEPTH, 1},
    };
    for (const auto& i : integers) {
        GLint value = -1;
        glGetIntegerv(i.name, &value);
        EXPECT_EQ(value, i.value) << "state 0x" << std::hex << i.name;
    }

    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (GLboolean m : mask)
        EXPECT_EQ(m, GL_TRUE);
    GLfloat offset[2] = {-1, -1};
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offset[0]);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offset[1]);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(offset[1], 0.0f);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), std::vector<GLfloat>({0.5f, 0.5f, 0.5f, 1.0f}));

    GLfloat alpha = 0;
    glGetUniformfv(scene.shaderProgram, glGetUniformLocation(scene.shaderProgram, "alpha"), &alpha);
    EXPECT_FLOAT_EQ(alpha, 0.6f);

    // Unit 1 keeps the shadow map and the texture matrix bias x light projection x light view x inverse view.
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), scene.shadowTexture);
    CMatrix4 textureMatrix;
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix.Data());
    glActiveTexture(GL_TEXTURE0);
    CMatrix4 bias;
    bias.SetTranslation(0.5f, 0.5f, 0.5f);
    CMatrix4 half;
    half.SetScaling(0.5f, 0.5f, 0.5f);
    const CMatrix4 expected = bias.PostMultiply(half)
                                  .PostMultiply(scene.lightProjection)
                                  .PostMultiply(scene.lightView)
                                  .PostMultiply(scene.cameraView.RigidInverse());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(textureMatrix.Data()[i], expected.Data()[i], 1e-4f) << "element " << i;
}

// The largest difference of one colour channel between two frames at a pixel.
int ColourChange(const Image& a, const Image& b, const Pixel& p)
{
    int change = 0;
    for (int c = 0; c < 3; ++c)
        change = std::max(change, std::abs(a.At(p.x, p.y)[c] - b.At(p.x, p.y)[c]));
    return change;
}

TEST_F(FallbackFrameTest, FixedFunctionDrawsTheBoardAndThePieces)
{
    LookFrom(30, 45, 30);
    ShowOnly(nullptr);
    scene.board->SetVisible(false);
    Frame();
    const Image empty = Frame();
    scene.board->SetVisible(true);
    const Image board = Frame();
    ShowAllPieces();
    const Image full = Frame();

    int squaresDrawn = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const Pixel p = Project(CVector3(SquareCentre(row), 0, SquareCentre(column)));
            ASSERT_TRUE(Inside(p)) << row << ", " << column;
            squaresDrawn += ColourChange(board, empty, p) > 10 ? 1 : 0;
        }
    EXPECT_EQ(squaresDrawn, 64) << "squares where the board changes the frame";

    int piecesDrawn = 0;
    for (auto* list : {&scene.whitePieces, &scene.blackPieces})
        for (const C3DObject* piece : *list) {
            const Pixel p = Project(piece->GetPosition() + CVector3(0, 1.0f, 0));
            ASSERT_TRUE(Inside(p));
            piecesDrawn += ColourChange(full, board, p) > 10 ? 1 : 0;
        }
    EXPECT_EQ(piecesDrawn, 32) << "pieces that change the frame";
}
