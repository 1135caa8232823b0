// The orbit camera: its turn per frame and the transform it applies to real OpenGL.
#include "math/camera.h"
#include "math/matrix4.h"
#include "support/glcontext.h"
#include "support/paramname.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

TEST(CameraTest, StartsAtZero)
{
    const CCamera camera;
    EXPECT_EQ(camera.GetYaw(), 0.0f);
    EXPECT_EQ(camera.GetPitch(), 0.0f);
    EXPECT_EQ(camera.GetYawSpeed(), 0.0f);
    EXPECT_EQ(camera.GetDistance(), 0.0f);
}

namespace {

struct TurnCase {
    const char* name;
    float yawSpeed;
    int frames;
    float yaw;  // after that many frames at 60 fps
    float tolerance;
};

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraTurnTest : public ::testing::TestWithParam<TurnCase> {};

}  // namespace

TEST_P(CameraTurnTest, TurnsAtSixtyFramesPerSecond)
{
    const TurnCase& c = GetParam();
    CCamera camera;
    camera.SetDistance(25);
    camera.SetPitch(30);
    camera.SetYawSpeed(c.yawSpeed);
    for (int frame = 0; frame < c.frames; ++frame)
        camera.Update(60.0f);
    EXPECT_NEAR(camera.GetYaw(), c.yaw, c.tolerance);
    EXPECT_EQ(camera.GetPitch(), 30.0f);
    EXPECT_EQ(camera.GetDistance(), 25.0f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, CameraTurnTest,
                         ::testing::Values(TurnCase{"one_frame", 10.0f, 1, 1.0f / 6.0f, 0.0f},
                                           TurnCase{"one_orbit_in_36_s", 10.0f, 36 * 60, 360.0f, 0.05f},
                                           TurnCase{"never_wrapped", 10.0f, 72 * 60, 720.0f, 0.1f},
                                           TurnCase{"still", 0.0f, 600, 0.0f, 0.0f},
                                           TurnCase{"the_other_way", -10.0f, 36 * 60, -360.0f, 0.05f}),
                         ByName());

TEST(CameraTest, ApplyTranslatesThenTiltsThenTurns)
{
    EnsureGLContext();
    glMatrixMode(GL_MODELVIEW);

    const auto applied = [](const CCamera& camera) {
        glLoadIdentity();
        camera.Apply();
        CMatrix4 m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.Data());
        return m;
    };

    const CMatrix4 untouched = applied(CCamera());
    const CMatrix4 identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(untouched.Data()[i], identity.Data()[i]) << "all zero: element " << i;

    // The origin lands `distance` in front of the eye.
    CCamera camera;
    camera.SetDistance(25);
    camera.SetPitch(30);
    camera.SetYaw(90);
    const CMatrix4 view = applied(camera);
    const float* m = view.Data();
    EXPECT_NEAR(m[12], 0.0f, 1e-6f);
    EXPECT_NEAR(m[13], 0.0f, 1e-6f);
    EXPECT_NEAR(m[14], -25.0f, 1e-5f);
    // World +x (the first column): turned by yaw 90 about y to -z, then tilted by pitch 30 about x.
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 0.5f, 1e-6f);
    EXPECT_NEAR(m[2], -0.8660254f, 1e-6f);
    // World +y (the second column) only tilts: (0, cos 30, sin 30).
    EXPECT_NEAR(m[4], 0.0f, 1e-6f);
    EXPECT_NEAR(m[5], 0.8660254f, 1e-6f);
    EXPECT_NEAR(m[6], 0.5f, 1e-6f);
}

// The lift moves the origin up in eye space, after the turn and the tilt: the picture rises whole.
TEST(CameraTest, LiftRaisesTheWholePicture)
{
    EnsureGLContext();
    glMatrixMode(GL_MODELVIEW);
    CCamera camera;
    camera.SetDistance(31);
    camera.SetPitch(42);
    camera.SetYaw(90);
    CMatrix4 level;
    glLoadIdentity();
    camera.Apply();
    glGetFloatv(GL_MODELVIEW_MATRIX, level.Data());

    camera.SetLift(3.5f);
    EXPECT_EQ(camera.GetLift(), 3.5f);
    CMatrix4 lifted;
    glLoadIdentity();
    camera.Apply();
    glGetFloatv(GL_MODELVIEW_MATRIX, lifted.Data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(lifted.Data()[i], level.Data()[i] + (i == 13 ? 3.5f : 0.0f), 1e-5f) << "element " << i;
}
