// The viewer's set views, projected with the hub's own camera matrices at the window sizes a player
// meets: the board's corner squares land where each view puts them and the whole board stays above the
// captions' panel; and the swing between poses: its length, its easing and the shorter way round.
#include "support/glcontext.h"
#include "support/paramname.h"

#include "app/chessscene.h"
#include "chess/object3d.h"
#include "viewer/views.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The board's frame reaches this far from the centre; a king stands about this high.
constexpr float kFrameOuter = 11.3f;
constexpr float kKingHeight = 4.0f;
// The captions' panel covers at most this much of the window's bottom.
constexpr double kPanelShare = 0.2;

struct ScreenPoint {
    double x = 0;
    double y = 0;  // from the bottom, as GL numbers rows
};

struct ViewCase {
    const char* name;
    SetView view;
    SetView side;
    int width;
    int height;
    // The corner squares at the picture's bottom left, bottom right, top left and top right.
    const char* corners[4];
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetViewTest : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override
    {
        EnsureGLContext();
        const ViewCase& c = GetParam();
        hub.camera = std::make_unique<CCamera>();
        ApplyPose(ViewPose(c.view, c.side), *hub.camera);
        hub.Reshape(c.width, c.height);
    }

    ScreenPoint Project(float x, float y, float z) const
    {
        GLdouble model[16], projection[16];
        for (int i = 0; i < 16; ++i) {
            model[i] = hub.cameraView.Data()[i];
            projection[i] = hub.cameraProjection.Data()[i];
        }
        const GLint viewport[4] = {0, 0, GetParam().width, GetParam().height};
        GLdouble px = 0, py = 0, pz = 0;
        gluProject(x, y, z, model, projection, viewport, &px, &py, &pz);
        return {px, py};
    }

    // A square's centre on the board's top face ("a1").
    ScreenPoint Square(const std::string& name, float height = 0.0f) const
    {
        float x = 0, z = 0;
        C3DObject::SquareToWorld(name[1] - '0', name[0], x, z);
        return Project(x, height, z);
    }

    CChessScene hub;
};

TEST_P(SetViewTest, CornersLandWhereTheViewPutsThem)
{
    const ViewCase& c = GetParam();
    const ScreenPoint bottomLeft = Square(c.corners[0]);
    const ScreenPoint bottomRight = Square(c.corners[1]);
    const ScreenPoint topLeft = Square(c.corners[2]);
    const ScreenPoint topRight = Square(c.corners[3]);
    EXPECT_LT(bottomLeft.x, bottomRight.x);
    EXPECT_LT(topLeft.x, topRight.x);
    EXPECT_LT(bottomLeft.y, topLeft.y);
    EXPECT_LT(bottomRight.y, topRight.y);
    // The near rank lies level across the picture, its corners mirror each other about the middle.
    EXPECT_NEAR(bottomLeft.y, bottomRight.y, 0.5);
    EXPECT_NEAR(bottomLeft.x + bottomRight.x, c.width, 1.0);
    if (c.view == SetView::Top) {
        // Straight down: the board a square, edges along the window's.
        EXPECT_NEAR(bottomLeft.x, topLeft.x, 0.5);
        EXPECT_NEAR(bottomRight.x, topRight.x, 0.5);
        EXPECT_NEAR(topLeft.y, topRight.y, 0.5);
        EXPECT_NEAR(bottomRight.x - bottomLeft.x, topLeft.y - bottomLeft.y, 0.5);
    } else {
        // At an angle the far rank looks shorter than the near one.
        EXPECT_LT(topRight.x - topLeft.x, bottomRight.x - bottomLeft.x);
    }
}

TEST_P(SetViewTest, TheWholeBoardShowsAboveTheCaptions)
{
    const ViewCase& c = GetParam();
    const double panelTop = kPanelShare * c.height;
    double lowest = c.height, highest = 0;
    for (const float x : {-kFrameOuter, kFrameOuter}) {
        for (const float z : {-kFrameOuter, kFrameOuter}) {
            const ScreenPoint corner = Project(x, 0, z);
            SCOPED_TRACE("frame corner " + std::to_string(x) + ", " + std::to_string(z));
            EXPECT_GT(corner.x, 0);
            EXPECT_LT(corner.x, c.width);
            EXPECT_GT(corner.y, panelTop);
            EXPECT_LT(corner.y, c.height);
            lowest = std::min(lowest, corner.y);
            highest = std::max(highest, corner.y);
        }
    }
    for (const char* square : {"a1", "h1", "a8", "h8"}) {
        SCOPED_TRACE(std::string("a king's top on ") + square);
        const ScreenPoint top = Square(square, kKingHeight);
        EXPECT_GT(top.x, 0);
        EXPECT_LT(top.x, c.width);
        EXPECT_LT(top.y, c.height);
    }
    // From above the board fills the height the captions leave.
    if (c.view == SetView::Top) {
        EXPECT_GT(highest - lowest, 0.95 * (c.height - panelTop));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, SetViewTest,
    ::testing::Values(
        ViewCase{"white_4x3", SetView::White, SetView::White, 1024, 768, {"a1", "h1", "a8", "h8"}},
        ViewCase{"white_small_4x3", SetView::White, SetView::White, 480, 360, {"a1", "h1", "a8", "h8"}},
        ViewCase{"white_16x9", SetView::White, SetView::White, 1920, 1080, {"a1", "h1", "a8", "h8"}},
        ViewCase{"black_4x3", SetView::Black, SetView::White, 1024, 768, {"h8", "a8", "h1", "a1"}},
        ViewCase{"black_16x9", SetView::Black, SetView::White, 1280, 720, {"h8", "a8", "h1", "a1"}},
        ViewCase{"top_4x3", SetView::Top, SetView::White, 1024, 768, {"a1", "h1", "a8", "h8"}},
        ViewCase{"top_16x9", SetView::Top, SetView::White, 1920, 1080, {"a1", "h1", "a8", "h8"}},
        ViewCase{"top_for_black", SetView::Top, SetView::Black, 1024, 768, {"h8", "a8", "h1", "a1"}}),
    ByName());

struct FacingCase {
    const char* name;
    float yaw;
    SetView side;
};

void PrintTo(const FacingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SideFacingTest : public ::testing::TestWithParam<FacingCase> {};

TEST_P(SideFacingTest, NamesTheSideNearerTheBottom)
{
    EXPECT_EQ(SideFacing(GetParam().yaw), GetParam().side);
}

INSTANTIATE_TEST_SUITE_P(Yaws, SideFacingTest,
                         ::testing::Values(FacingCase{"white_view", 90.0f, SetView::White},
                                           FacingCase{"black_view", 270.0f, SetView::Black},
                                           FacingCase{"black_view_turned_back", -90.0f, SetView::Black},
                                           FacingCase{"white_after_two_turns", 810.0f, SetView::White},
                                           FacingCase{"nearly_black", 185.0f, SetView::Black},
                                           FacingCase{"nearly_white", 5.0f, SetView::White}),
                         ByName());

TEST(ParseViewTest, ReadsTheThreeNames)
{
    const std::map<std::string, SetView> names = {
        {"white", SetView::White}, {"black", SetView::Black}, {"top", SetView::Top}};
    for (const auto& [text, view] : names) {
        SetView read = view == SetView::Top ? SetView::White : SetView::Top;
        EXPECT_TRUE(ParseView(text, read)) << text;
        EXPECT_EQ(read, view) << text;
    }
    SetView untouched = SetView::Black;
    for (const char* wrong : {"", "White", "side", "top "})
        EXPECT_FALSE(ParseView(wrong, untouched)) << wrong;
    EXPECT_EQ(untouched, SetView::Black);
}

constexpr float kFps = 30.0f;

// Frames until the swing ends, and the last pose it gave.
int SwingFrames(CCameraSwing& swing, CameraPose& last)
{
    int frames = 0;
    while (swing.Active() && frames < 1000) {
        last = swing.Advance(kFps);
        ++frames;
    }
    return frames;
}

TEST(CameraSwingTest, ReachesTheTargetInHalfASecond)
{
    CCameraSwing swing;
    EXPECT_FALSE(swing.Active());
    const CameraPose from = ViewPose(SetView::White);
    const CameraPose to = ViewPose(SetView::Top);
    swing.Start(from, to);
    EXPECT_TRUE(swing.Active());
    CameraPose last;
    const int frames = SwingFrames(swing, last);
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 16);
    EXPECT_EQ(last.yaw, to.yaw);
    EXPECT_EQ(last.pitch, to.pitch);
    EXPECT_EQ(last.distance, to.distance);
    EXPECT_EQ(last.lift, to.lift);
}

// Slow at both ends: the first frame covers less than its share, the middle frame is halfway, and every
// frame moves the same way.
TEST(CameraSwingTest, EasesInAndOut)
{
    CCameraSwing swing;
    const CameraPose from{90.0f, 42.0f, 31.0f, 3.5f};
    const CameraPose to{90.0f, 90.0f, 35.0f, 2.8f};
    swing.Start(from, to);
    const float firstShare = (swing.Advance(kFps).pitch - from.pitch) / (to.pitch - from.pitch);
    EXPECT_LT(firstShare, 1.0f / 15.0f);
    EXPECT_GT(firstShare, 0.0f);
    swing.Start(from, to);
    float pitch = from.pitch;
    for (int frame = 1; frame <= 7; ++frame) {
        const CameraPose pose = swing.Advance(7.0f / (CCameraSwing::kSwingSeconds / 2));  // the middle in seven
        EXPECT_GT(pose.pitch, pitch);
        pitch = pose.pitch;
        if (frame == 7) {
            EXPECT_NEAR(pose.pitch, (from.pitch + to.pitch) / 2, 0.01f);
            EXPECT_NEAR(pose.distance, (from.distance + to.distance) / 2, 0.01f);
            EXPECT_NEAR(pose.lift, (from.lift + to.lift) / 2, 0.01f);
        }
    }
}

struct YawCase {
    const char* name;
    float from;
    float to;
    float end;  // where the never-wrapped yaw ends
};

void PrintTo(const YawCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwingYawTest : public ::testing::TestWithParam<YawCase> {};

TEST_P(SwingYawTest, TurnsTheShorterWayRound)
{
    const YawCase& c = GetParam();
    CCameraSwing swing;
    swing.Start({c.from, 42.0f, 31.0f, 3.5f}, {c.to, 42.0f, 31.0f, 3.5f});
    CameraPose last;
    float previous = c.from;
    while (swing.Active()) {
        last = swing.Advance(kFps);
        EXPECT_LE(std::abs(last.yaw - previous), 180.0f / 4) << "a jump";
        EXPECT_LE(std::min(c.from, c.end) - 1e-3f, last.yaw);
        EXPECT_LE(last.yaw, std::max(c.from, c.end) + 1e-3f);
        previous = last.yaw;
    }
    EXPECT_NEAR(last.yaw, c.end, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Yaws, SwingYawTest,
                         ::testing::Values(YawCase{"white_to_black", 90.0f, 270.0f, 270.0f},
                                           YawCase{"past_zero", 10.0f, 270.0f, -90.0f},
                                           YawCase{"after_turning_twice", 800.0f, 90.0f, 810.0f},
                                           YawCase{"turned_backwards", -350.0f, 270.0f, -450.0f},
                                           YawCase{"already_there", 450.0f, 90.0f, 450.0f}),
                         ByName());

}  // namespace
