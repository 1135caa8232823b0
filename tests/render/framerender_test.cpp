// Real frames of the replay, drawn by the hub's Render on Mesa and read back with glReadPixels: what a
// viewer sees (checker, mirror image, shadow, read-out, sky) and the GL state a frame leaves behind.
#include "app/chessscene.h"
#include "app/startup.h"
#include "chess/object3d.h"
#include "pgn/planwriter.h"
#include "support/capture.h"
#include "support/gametext.h"
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "viewer/movemarks.h"
#include "viewer/viewer.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <ostream>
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

// A point in window pixels with its fractions, y up as GL numbers rows.
struct ScreenPoint {
    double x = 0;
    double y = 0;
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

    ScreenPoint ProjectExactly(const CVector3& world) const
    {
        GLdouble model[16], projection[16];
        for (int i = 0; i < 16; ++i) {
            model[i] = scene.cameraView.Data()[i];
            projection[i] = scene.cameraProjection.Data()[i];
        }
        const GLint viewport[4] = {0, 0, kWindowWidth, kWindowHeight};
        GLdouble x = 0, y = 0, z = 0;
        gluProject(world.x, world.y, world.z, model, projection, viewport, &x, &y, &z);
        return {x, y};
    }

    Pixel Project(const CVector3& world) const
    {
        const ScreenPoint p = ProjectExactly(world);
        return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
    }

    // A failing test leaves its last frame as a picture to look at.
    void TearDown() override
    {
        if (!HasFailure() || lastFrame.rgb.empty())
            return;
        // A parameterised test's name holds a '/', which would name a folder.
        const std::string path = "/tmp/quillmoor-" +
                                 ParamName(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                 ".ppm";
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

}  // namespace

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
    EXPECT_GE(std::max(lighterEven, darkerEven), pairs * 9 / 10)
        << lighterEven << " and " << darkerEven << " of " << pairs;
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
        EXPECT_LT(median, 128 - 48) << "yaw " << yaw
                                    << ": the read-out's grey stands over a background this bright";
        EXPECT_LT(brightest, 128 - 24) << "yaw " << yaw
                                       << ": the brightest twentieth of the read-out's background";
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
    // The plain frame, then one that tints squares between the board and the pieces too.
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "with square marks" : "without square marks");
        if (marked)
            scene.squareMarks = {SquareMark{2, 'e', SquareTint::LastMove}, SquareMark{8, 'e', SquareTint::Mate}};
        Frame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "start-up and the frames raise no GL error";
        const struct {
            GLenum cap;
            bool enabled;
        } caps[] = {
            {GL_DEPTH_TEST, true},  {GL_STENCIL_TEST, false},        {GL_BLEND, false},    {GL_LIGHTING, false},
            {GL_TEXTURE_2D, false}, {GL_POLYGON_OFFSET_FILL, false}, {GL_CULL_FACE, true},
        };
        for (const auto& c : caps)
            EXPECT_EQ(glIsEnabled(c.cap) == GL_TRUE, c.enabled) << "cap 0x" << std::hex << c.cap;

        const struct {
            GLenum name;
            GLint value;
        } integers[] = {
            {GL_FRAMEBUFFER_BINDING_EXT, 0}, {GL_ACTIVE_TEXTURE, GL_TEXTURE0}, {GL_MATRIX_MODE, GL_MODELVIEW},
            {GL_CULL_FACE_MODE, GL_BACK},    {GL_SHADE_MODEL, GL_FLAT},        {GL_CURRENT_PROGRAM, 0},
            {GL_MODELVIEW_STACK_DEPTH, 1},   {GL_PROJECTION_STACK_DEPTH, 1},   {GL_ATTRIB_STACK_DEPTH, 0},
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
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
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

namespace {

// How far the point lies inside the convex outline, in pixels; negative outside.
double DepthInside(const std::vector<ScreenPoint>& outline, double x, double y)
{
    double area = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const ScreenPoint& a = outline[i];
        const ScreenPoint& b = outline[(i + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const double turn = area > 0 ? 1.0 : -1.0;
    double depth = 1e9;
    for (size_t i = 0; i < outline.size(); ++i) {
        const ScreenPoint& a = outline[i];
        const ScreenPoint& b = outline[(i + 1) % outline.size()];
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        depth = std::min(depth, turn * (ex * (y - a.y) - ey * (x - a.x)) / std::hypot(ex, ey));
    }
    return depth;
}

// How much red stands out of the (2r+1)^2 pixels around p: the mean of red less the larger of the others.
float Redness(const Image& image, const Pixel& p, int r = 1)
{
    float sum = 0;
    int count = 0;
    for (int y = p.y - r; y <= p.y + r; ++y)
        for (int x = p.x - r; x <= p.x + r; ++x) {
            const unsigned char* c = image.At(x, y);
            sum += c[0] - std::max(c[1], c[2]);
            ++count;
        }
    return sum / count;
}

// The viewer on a short game in the program's own scene, paused on one of its positions with the
// captions off: frames with the board marks on and off (M).
class MarksFrameTest : public FrameTest {
protected:
    // The game of the moves (from the FEN, if one is given), paused at its end, or at its start.
    void Open(const std::string& fen, const std::string& moves, bool atStart = false)
    {
        std::string error;
        ASSERT_TRUE(ReadGameText(fen, moves, game, error)) << error;
        ASSERT_TRUE(PlanGame(game, plan, error)) << error;
        viewer = std::make_unique<CViewer>(scene, game, plan);
        viewer->showCaptions = false;
        viewer->replay.TogglePause();
        if (atStart)
            viewer->replay.Start();
        else
            viewer->replay.End();
        scene.fps = 60.0f;
    }

    Image ViewerFrame()
    {
        viewer->Render();
        lastFrame = Image{ReadFramePixels()};
        return lastFrame;
    }

    // The square's outline on screen, its corners in order round it.
    std::vector<ScreenPoint> Outline(int row, char column) const
    {
        float x = 0, z = 0;
        C3DObject::SquareToWorld(row, column, x, z);
        const float h = C3DObject::kHalfSquare;
        return {ProjectExactly(CVector3(x - h, 0, z - h)), ProjectExactly(CVector3(x - h, 0, z + h)),
                ProjectExactly(CVector3(x + h, 0, z + h)), ProjectExactly(CVector3(x + h, 0, z - h))};
    }

    // The point `inset` units inside the square's corner nearest the eye: a piece standing on the
    // square hides its centre, not that corner.
    Pixel NearCorner(int row, char column, float inset) const
    {
        float x = 0, z = 0;
        C3DObject::SquareToWorld(row, column, x, z);
        const CMatrix4 eye = scene.cameraView.RigidInverse();
        const float reach = C3DObject::kHalfSquare - inset;
        return Project(CVector3(x + std::copysign(reach, eye.Data()[12] - x), 0,
                                z + std::copysign(reach, eye.Data()[14] - z)));
    }

    PgnGame game;
    std::vector<PlyPlan> plan;
    std::unique_ptr<CViewer> viewer;
};

struct MoveMarkCase {
    const char* name;
    const char* moves;
    float yaw;
    float pitch;
    float distance;
};

void PrintTo(const MoveMarkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Yaw 90 looks from White's side, 270 from Black's; pitch 90 from straight above.
const MoveMarkCase kMoveMarkCases[] = {
    {"knight g1 f3 from White's side", "1. e4 e5 2. Nf3", 90, 40, 30},
    {"castling from Black's side", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O", 270, 40, 30},
    {"en passant from above", "1. e4 a6 2. e5 d5 3. exd6", 90, 90, 30},
    {"a black move seen low from the side", "1. e4 Nf6", 10, 20, 30},
};

class MoveMarksFrameTest : public MarksFrameTest, public ::testing::WithParamInterface<MoveMarkCase> {};

// Marks on and off differ on the last move's two squares and nowhere else; with the pieces standing, the
// piece on the target square stands over its mark; with every piece hidden the two squares are tinted whole.
TEST_P(MoveMarksFrameTest, TintOnlyTheLastMovesTwoSquares)
{
    const MoveMarkCase& c = GetParam();
    Open("", c.moves);
    LookFrom(c.yaw, c.pitch, c.distance);
    const std::vector<SquareMark> marks = MarksAfter(game, game.plies.size());
    ASSERT_EQ(marks.size(), 2u);
    std::vector<std::vector<ScreenPoint>> outlines;
    for (const SquareMark& mark : marks) {
        outlines.push_back(Outline(mark.row, mark.column));
        for (const ScreenPoint& corner : outlines.back())
            ASSERT_TRUE(Inside(Pixel{static_cast<int>(corner.x), static_cast<int>(corner.y)}));
    }
    float targetX = 0, targetZ = 0;
    C3DObject::SquareToWorld(marks[1].row, marks[1].column, targetX, targetZ);
    const Pixel pieceOnTarget = Project(CVector3(targetX, 1.0f, targetZ));

    for (const bool pieces : {true, false}) {
        SCOPED_TRACE(pieces ? "the pieces standing" : "every piece hidden");
        if (!pieces)
            ShowOnly(nullptr);
        ViewerFrame();  // the sky box settles to its lasting brightness
        const Image on = ViewerFrame();
        viewer->OnKey('m');
        const Image off = ViewerFrame();
        viewer->OnKey('m');

        // Pixels whose centre lies within 1.5 pixels of an outline may go either way.
        int changedOutside = 0;
        std::vector<int> inner(marks.size()), changedInner(marks.size());
        for (int y = 0; y < kWindowHeight; ++y)
            for (int x = 0; x < kWindowWidth; ++x) {
                const bool changed = ColourChange(on, off, Pixel{x, y}) > 0;
                bool near = false;
                for (size_t k = 0; k < marks.size(); ++k) {
                    const double depth = DepthInside(outlines[k], x + 0.5, y + 0.5);
                    near = near || depth > -1.5;
                    if (depth > 1.5) {
                        ++inner[k];
                        changedInner[k] += changed ? 1 : 0;
                    }
                }
                changedOutside += changed && !near ? 1 : 0;
            }
        EXPECT_EQ(changedOutside, 0) << "pixels changed off the two squares";
        for (size_t k = 0; k < marks.size(); ++k) {
            const double share = static_cast<double>(changedInner[k]) / inner[k];
            SCOPED_TRACE(std::string(1, marks[k].column) + std::to_string(marks[k].row));
            ASSERT_GT(inner[k], 200);
            if (pieces)
                EXPECT_GT(share, 0.2) << "the square's pixels that a piece does not hide are tinted";
            else
                EXPECT_GT(share, 0.999) << "the empty square is tinted whole";
        }
        if (pieces) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    EXPECT_EQ(ColourChange(on, off, Pixel{pieceOnTarget.x + dx, pieceOnTarget.y + dy}), 0)
                        << "the piece on the target square stands over the mark";
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveMarksFrameTest, ::testing::ValuesIn(kMoveMarkCases), ByName());

struct KingMarkCase {
    const char* name;
    const char* fen;
    const char* moves;
    bool atStart;
    int row;
    char column;
    SquareTint tint;
};

void PrintTo(const KingMarkCase& c, std::ostream* os)
{
    *os << c.name;
}

const KingMarkCase kKingMarkCases[] = {
    {"check after 2. Bb5+", "", "1. e4 d5 2. Bb5+", false, 8, 'e', SquareTint::Check},
    {"check in the set-up start", "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1", "1... Kd7", true, 8, 'e', SquareTint::Check},
    {"mate after 3. Qh5#", "", "1. e4 f6 2. d4 g5 3. Qh5#", false, 8, 'e', SquareTint::Mate},
    {"mate after 2... Qh4#", "", "1. f3 e5 2. g4 Qh4#", false, 1, 'e', SquareTint::Mate},
};

class KingMarkFrameTest : public MarksFrameTest, public ::testing::WithParamInterface<KingMarkCase> {};

// The king's square turns red where the king leaves it visible; a mated king's red is darker than the
// red of a check on the same square.
TEST_P(KingMarkFrameTest, TintsTheKingsSquareRed)
{
    const KingMarkCase& c = GetParam();
    Open(c.fen, c.moves, c.atStart);
    ASSERT_TRUE(scene.squareMarks.empty()) << "the viewer hands the hub its marks as it draws";
    LookFrom(90, 65, 30);
    const Pixel corner = NearCorner(c.row, c.column, 0.25f);
    ASSERT_TRUE(Inside(corner));

    ViewerFrame();
    const Image on = ViewerFrame();
    ASSERT_FALSE(scene.squareMarks.empty());
    EXPECT_TRUE(scene.squareMarks.back() == (SquareMark{c.row, c.column, c.tint}));
    viewer->OnKey('m');
    const Image off = ViewerFrame();
    EXPECT_GT(Redness(on, corner), 100.0f);
    EXPECT_GT(Redness(on, corner), Redness(off, corner) + 60.0f);

    scene.squareMarks = {SquareMark{c.row, c.column, SquareTint::Check}};
    scene.Render();
    const Image check = Image{ReadFramePixels()};
    if (c.tint == SquareTint::Mate)
        EXPECT_LT(on.Luminance(corner.x, corner.y, 1), check.Luminance(corner.x, corner.y, 1) - 20.0f)
            << "mate darker than check";
    else
        EXPECT_EQ(ColourChange(on, check, corner), 0) << "the check's own red";
}

INSTANTIATE_TEST_SUITE_P(Kings, KingMarkFrameTest, ::testing::ValuesIn(kKingMarkCases), ByName());

// How much one channel stands out of the others in the (2r+1)^2 pixels around p.
float Standout(const Image& image, const Pixel& p, int channel, int r = 1)
{
    float sum = 0;
    int count = 0;
    for (int y = p.y - r; y <= p.y + r; ++y)
        for (int x = p.x - r; x <= p.x + r; ++x) {
            const unsigned char* c = image.At(x, y);
            sum += c[channel] - std::max(c[(channel + 1) % 3], c[(channel + 2) % 3]);
            ++count;
        }
    return sum / count;
}

// An annotator's coloured square and arrow, read from the move's comment, are drawn on the board while
// that move is the last one: d4 turns red, and the green arrow from e2 to e4 covers the squares between.
TEST_F(MarksFrameTest, DrawsTheAnnotatorsSquaresAndArrows)
{
    Open("", "1. e4 e5 2. Nf3 {[%csl Rd4][%cal Ge2e4]} Nc6");
    viewer->replay.GoTo(3);
    LookFrom(90, 65, 30);
    const auto centre = [this](int row, char column, float towardsRow = 0.0f) {
        float x = 0, z = 0, nextX = 0, nextZ = 0;
        C3DObject::SquareToWorld(row, column, x, z);
        C3DObject::SquareToWorld(row + 1, column, nextX, nextZ);
        return Project(CVector3(x + (nextX - x) * towardsRow, 0, z + (nextZ - z) * towardsRow));
    };
    const Pixel d4 = centre(4, 'd');
    const std::vector<Pixel> onTheArrow = {centre(2, 'e', 0.5f), centre(3, 'e'), centre(3, 'e', 0.5f)};
    ViewerFrame();
    const Image on = ViewerFrame();
    viewer->OnKey('m');
    const Image off = ViewerFrame();
    EXPECT_GT(Standout(on, d4, 0), Standout(off, d4, 0) + 40.0f) << "d4 red";
    for (const Pixel& p : onTheArrow)
        EXPECT_GT(Standout(on, p, 1), Standout(off, p, 1) + 40.0f) << "green at " << p.x << "," << p.y;

    viewer->OnKey('m');
    viewer->replay.GoTo(4);
    const Image next = ViewerFrame();
    EXPECT_EQ(ColourChange(next, off, d4), 0) << "gone with the next move";
    EXPECT_EQ(ColourChange(next, off, onTheArrow[1]), 0);
}

}  // namespace
