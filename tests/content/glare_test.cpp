// The board's highlight against its checker, in real frames drawn by the hub's Render with the delivered
// shaders and models: from every yaw of the camera's turn and from the viewer's set views, each empty
// light square of the start position stays clearly lighter than the dark squares beside it, and the
// board still shows a highlight that moves with the camera.
#include "app/chessscene.h"
#include "app/gldefaults.h"
#include "chess/object3d.h"
#include "support/capture.h"
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/process.h"
#include "viewer/views.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = kWindowWidth;
constexpr int kHeight = kWindowHeight;
constexpr float kBoardHalf = 9.9f;
constexpr float kSquare = 2.475f;
// A light square's mean colour stays at least this many levels (of 255) above its dark neighbour's.
constexpr double kLeastMargin = 12.0;
// The ranks no piece stands on in the start position.
constexpr int kFirstEmptyRank = 3;
constexpr int kLastEmptyRank = 6;
// A patch is measured where at least this many of its pixels show the board rather than a piece in front.
constexpr int kLeastPixels = 32;

// A camera position: a yaw of the turn at the camera's default pitch and distance, or one of the
// viewer's set views (from above, seen from `side`).
struct View {
    std::string name;
    float yaw;
    std::optional<SetView> set;
    SetView side = SetView::White;
};

// Test names carry the view's name.
void PrintTo(const View& view, std::ostream* out)
{
    *out << view.name;
}

constexpr int kTurnStep = 15;

std::vector<View> TurnViews()
{
    std::vector<View> views;
    for (int yaw = 0; yaw < 360; yaw += kTurnStep) {
        char name[16];
        std::snprintf(name, sizeof name, "yaw_%03d", yaw);
        views.push_back({name, static_cast<float>(yaw), {}});
    }
    return views;
}

std::vector<View> AllViews()
{
    std::vector<View> views = TurnViews();
    views.push_back({"view_white", 0.0f, SetView::White});
    views.push_back({"view_black", 0.0f, SetView::Black});
    views.push_back({"view_top", 0.0f, SetView::Top, SetView::White});
    views.push_back({"view_top_black", 0.0f, SetView::Top, SetView::Black});
    return views;
}

struct Pixel {
    double x = 0;
    double y = 0;
};

// One square of the board: rank 1 to 8, file 0 (a) to 7 (h).
struct Square {
    int rank;
    int file;

    bool Light() const { return (rank + file + 1) % 2 != 0; }  // a1 is dark
    std::string Name() const { return std::string(1, static_cast<char>('a' + file)) + std::to_string(rank); }
    // The scene lays the ranks along x and the files along z; `across` 0 to 1 goes over the square.
    float X(float across = 0.5f) const { return -kBoardHalf + (rank - 1 + across) * kSquare; }
    float Z(float across = 0.5f) const { return -kBoardHalf + (file + across) * kSquare; }
};

// The middle third of a square as a frame shows it.
struct Patch {
    double mean = 0;  // mean of the three channels over the pixels that show the board, 0 to 255
    int pixels = 0;   // pixels of the patch where the board shows
};

// The hub started as the program starts it, in the runnable folder with the real models and shaders,
// the pieces on their starting squares; frames read back with their depth.
class BoardFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGLContext(kWidth, kHeight);
        SetupGLDefaults();
        ASSERT_EQ(chdir(QUILLMOOR_RUN_DIR), 0);
        int result = -1;
        CaptureStdout([&] {
            scene.SetupShaders();
            result = scene.Init();
        });
        ASSERT_EQ(result, 0);
        scene.Reshape(kWidth, kHeight);
    }

    void LookFrom(const View& view)
    {
        if (view.set)
            ApplyPose(ViewPose(*view.set, view.side), *scene.camera);
        else
            scene.camera->SetYaw(view.yaw);
        scene.UpdateCameraMatrices();
        picture = view.name;
    }

    // The second frame is the one every later frame repeats: the first leaves behind the current colour
    // that the lit passes go on using.
    void DrawFrame()
    {
        scene.Render();
        scene.Render();
        colour = ReadFramePixels(kWidth, kHeight);
        depth.resize(static_cast<size_t>(kWidth) * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    }

    void HideThePieces()
    {
        for (auto* list : {&scene.whitePieces, &scene.blackPieces})
            for (C3DObject* piece : *list)
                piece->SetVisible(false);
    }

    // A point of the board's surface (world y = 0) in window pixels.
    Pixel Project(float x, float z) const
    {
        GLdouble model[16], projection[16];
        Matrices(model, projection);
        Pixel p;
        GLdouble windowDepth = 0;
        gluProject(x, 0.0, z, model, projection, kViewport, &p.x, &p.y, &windowDepth);
        return p;
    }

    // Every pixel whose centre lies inside the projected middle third of the square and shows the board,
    // not a piece standing in front of it.
    Patch MiddleThird(const Square& square) const
    {
        const float from = 1.0f / 3, to = 2.0f / 3;
        const Pixel corners[4] = {Project(square.X(from), square.Z(from)), Project(square.X(to), square.Z(from)),
                                  Project(square.X(to), square.Z(to)), Project(square.X(from), square.Z(to))};
        double left = kWidth, right = 0, bottom = kHeight, top = 0;
        for (const Pixel& c : corners) {
            left = std::min(left, c.x), right = std::max(right, c.x);
            bottom = std::min(bottom, c.y), top = std::max(top, c.y);
        }
        Patch patch;
        double sum = 0;
        for (int y = std::max(0, static_cast<int>(bottom)); y <= std::min(kHeight - 1, static_cast<int>(top)); ++y)
            for (int x = std::max(0, static_cast<int>(left)); x <= std::min(kWidth - 1, static_cast<int>(right));
                 ++x) {
                if (!Inside(corners, {x + 0.5, y + 0.5}) || !ShowsTheBoard(x, y))
                    continue;
                const unsigned char* p = &colour[(static_cast<size_t>(y) * kWidth + x) * 3];
                sum += (p[0] + p[1] + p[2]) / 3.0;
                ++patch.pixels;
            }
        patch.mean = patch.pixels > 0 ? sum / patch.pixels : 0;
        return patch;
    }

    // A failing test leaves its last frame as a picture to look at.
    void TearDown() override
    {
        if (!HasFailure() || colour.empty())
            return;
        const std::string path = "/tmp/quillmoor-glare-" + picture + ".ppm";
        std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        for (int y = kHeight - 1; y >= 0; --y)
            ppm.append(reinterpret_cast<const char*>(&colour[static_cast<size_t>(y) * kWidth * 3]), kWidth * 3);
        WriteFile(path, ppm);
        std::printf("last frame: %s\n", path.c_str());
    }

    CChessScene scene;

private:
    static constexpr GLint kViewport[4] = {0, 0, kWidth, kHeight};

    void Matrices(GLdouble (&model)[16], GLdouble (&projection)[16]) const
    {
        for (int i = 0; i < 16; ++i) {
            model[i] = scene.cameraView.Data()[i];
            projection[i] = scene.cameraProjection.Data()[i];
        }
    }

    // What the pixel shows lies on the board's surface: the depth read back, taken back to the world,
    // is no higher than the surface (a piece in front of the board is).
    bool ShowsTheBoard(int x, int y) const
    {
        GLdouble model[16], projection[16];
        Matrices(model, projection);
        GLdouble wx = 0, wy = 0, wz = 0;
        gluUnProject(x + 0.5, y + 0.5, depth[static_cast<size_t>(y) * kWidth + x], model, projection, kViewport,
                     &wx, &wy, &wz);
        return wy < 0.02;
    }

    // Inside the convex quadrilateral, whichever way round its corners go.
    static bool Inside(const Pixel (&corners)[4], Pixel p)
    {
        int positive = 0, negative = 0;
        for (int i = 0; i < 4; ++i) {
            const Pixel& a = corners[i];
            const Pixel& b = corners[(i + 1) % 4];
            const double side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            positive += side > 0 ? 1 : 0;
            negative += side < 0 ? 1 : 0;
        }
        return positive == 0 || negative == 0;
    }

    std::vector<unsigned char> colour;
    std::vector<float> depth;
    std::string picture;
};

class GlareTest : public BoardFrameTest, public ::testing::WithParamInterface<View> {};

TEST_P(GlareTest, EmptyLightSquaresStayLighterThanTheirDarkNeighbours)
{
    const View& view = GetParam();
    LookFrom(view);
    DrawFrame();

    // Each pair of neighbours once: the square and the one on its right, and the one above it.
    int pairs = 0;
    int measured = 0;
    int failing = 0;
    double worst = 255;
    std::ostringstream failures;
    for (int rank = kFirstEmptyRank; rank <= kLastEmptyRank; ++rank)
        for (int file = 0; file < 8; ++file)
            for (const Square& next : {Square{rank, file + 1}, Square{rank + 1, file}}) {
                if (next.file > 7 || next.rank > kLastEmptyRank)
                    continue;
                ++pairs;
                const Square square{rank, file};
                const Square& light = square.Light() ? square : next;
                const Square& dark = square.Light() ? next : square;
                const Patch lit = MiddleThird(light);
                const Patch shaded = MiddleThird(dark);
                if (lit.pixels < kLeastPixels || shaded.pixels < kLeastPixels)
                    continue;
                ++measured;
                const double margin = lit.mean - shaded.mean;
                worst = std::min(worst, margin);
                if (margin < kLeastMargin) {
                    ++failing;
                    failures << "\n  " << light.Name() << " " << lit.mean << " over " << dark.Name() << " "
                             << shaded.mean;
                }
            }
    RecordProperty("worst_margin", std::to_string(worst));
    EXPECT_GE(measured, pairs - 4) << "of the " << pairs << " pairs, those that pieces in front leave visible";
    EXPECT_EQ(failing, 0) << failing << " of " << measured << " pairs closer than " << kLeastMargin
                          << " levels, the worst " << worst << ": light square's mean over dark's"
                          << failures.str();
}

INSTANTIATE_TEST_SUITE_P(Views, GlareTest, ::testing::ValuesIn(AllViews()), ByName());

// With no piece on the board, a square changes with the camera only by the highlight: somewhere in the
// turn it lights up light and dark squares alike, well above what the same square shows elsewhere.
TEST_F(BoardFrameTest, BoardKeepsAHighlightAsTheCameraTurns)
{
    HideThePieces();
    struct Range {
        double least = 255;
        double most = 0;
    };
    std::vector<Range> ranges(64);
    for (const View& view : TurnViews()) {
        LookFrom(view);
        DrawFrame();
        for (int rank = 1; rank <= 8; ++rank)
            for (int file = 0; file < 8; ++file) {
                const Patch patch = MiddleThird({rank, file});
                ASSERT_GE(patch.pixels, kLeastPixels) << view.name << " " << Square{rank, file}.Name();
                Range& range = ranges[(rank - 1) * 8 + file];
                range.least = std::min(range.least, patch.mean);
                range.most = std::max(range.most, patch.mean);
            }
    }
    double lightRise = 0, darkRise = 0;
    for (int rank = 1; rank <= 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const Range& range = ranges[(rank - 1) * 8 + file];
            double& rise = Square{rank, file}.Light() ? lightRise : darkRise;
            rise = std::max(rise, range.most - range.least);
        }
    RecordProperty("light_rise", std::to_string(lightRise));
    RecordProperty("dark_rise", std::to_string(darkRise));
    EXPECT_GE(lightRise, 25.0) << "levels the highlight adds to a light square at most";
    EXPECT_GE(darkRise, 25.0) << "levels the highlight adds to a dark square at most";
}

}  // namespace
