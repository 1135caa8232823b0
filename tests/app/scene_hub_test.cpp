// The hub's own operations against a real GL context: camera matrices, reshape, keys, the game plan file.
#include "app/callbacks.h"
#include "app/chessscene.h"
#include "support/glcontext.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

const float kCot22_5 = 2.41421356f;

// Reads the GL modelview matrix into a CMatrix4, so the matrix stack can be compared before and
// after a call.
CMatrix4 CurrentModelview()
{
    CMatrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.Data());
    return m;
}

// Makes sure a context is current before the camera is made. The camera starts at distance 25 and
// pitch 30, and the yaw is left to each test.
struct SceneWithCamera {
    CChessScene scene;
    SceneWithCamera()
    {
        EnsureGLContext();
        glMatrixMode(GL_MODELVIEW);
        scene.camera = std::make_unique<CCamera>();
        scene.camera->SetDistance(25);
        scene.camera->SetPitch(30);
    }
};

}  // namespace

TEST(SceneHubTest, ConstructionTouchesNothing)
{
    // Construction makes no GL call: the context's state is as it was, and no error is raised.
    EnsureGLContext();
    // Clears every pending error first, so the final glGetError check sees only errors raised by
    // the construction.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint before[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &before[0]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before[1]);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before[2]);
    glGetIntegerv(GL_MATRIX_MODE, &before[3]);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    CChessScene hub;
    GLint after[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &after[0]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after[1]);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after[2]);
    glGetIntegerv(GL_MATRIX_MODE, &after[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << "state " << i;
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), lighting);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(hub.shaderProgram, 0u) << "no program is created";
    EXPECT_EQ(hub.shadowTexture, 0u);
    EXPECT_EQ(hub.shadowFramebuffer, 0u);
    EXPECT_EQ(hub.board, nullptr) << "no object exists before the board setup";
    EXPECT_TRUE(hub.whitePieces.empty() && hub.blackPieces.empty());
    // Every matrix must still equal a default-constructed CMatrix4, element by element.
    for (const CMatrix4* m : {&hub.lightProjection, &hub.lightView, &hub.cameraProjection, &hub.cameraView})
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m->Data()[i], CMatrix4().Data()[i]);
    EXPECT_FALSE(hub.fullScreen);
    EXPECT_EQ(hub.gamePlan, nullptr);
    EXPECT_EQ(hub.movingPiece, nullptr);
    EXPECT_EQ(hub.capturedPiece, nullptr);
    EXPECT_EQ(hub.windowWidth, 1024);
    EXPECT_EQ(hub.windowHeight, 768);
    EXPECT_EQ(hub.fps, 0.0f);
}

TEST(SceneHubTest, ReshapeRebuildsBothCameraMatricesAndLeavesTheStackAsFound)
{
    SceneWithCamera s;
    // A known translation is pushed so the test can show that Reshape leaves both the stack depth
    // and the top matrix as they were.
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const CMatrix4 before = CurrentModelview();
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

    s.scene.camera->SetYaw(90);
    s.scene.Reshape(800, 400);

    EXPECT_EQ(s.scene.windowWidth, 800);
    EXPECT_EQ(s.scene.windowHeight, 400);
    // The x scale is the y scale divided by the aspect, 800/400 = 2, and the y scale is the
    // cotangent of half the vertical field.
    EXPECT_NEAR(s.scene.cameraProjection.Data()[0], kCot22_5 / 2, 1e-6f);
    EXPECT_NEAR(s.scene.cameraProjection.Data()[5], kCot22_5, 1e-6f);
    // Data[10] = (far+near)/(near-far) and Data[14] = 2*far*near/(near-far). With near 1 and far
    // 150 these give -151/149 and -300/149.
    EXPECT_NEAR(s.scene.cameraProjection.Data()[10], -151.0f / 149.0f, 1e-6f);
    EXPECT_NEAR(s.scene.cameraProjection.Data()[14], -300.0f / 149.0f, 1e-5f);
    // The view: yaw 90 turns world +x onto -z before the pitch; the eye stands 25 units back.
    EXPECT_NEAR(s.scene.cameraView.Data()[14], -25.0f, 1e-5f);
    EXPECT_NEAR(s.scene.cameraView.Data()[0], 0.0f, 1e-6f);

    GLint depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    const CMatrix4 after = CurrentModelview();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after.Data()[i], before.Data()[i]);
    glPopMatrix();
}

TEST(SceneHubTest, ZeroHeightKeepsTheLastAspect)
{
    SceneWithCamera s;
    s.scene.Reshape(1000, 500);
    const float width = s.scene.cameraProjection.Data()[0];
    // A zero height is stored as given, but the projection keeps the 1000/500 aspect instead of
    // dividing by zero.
    s.scene.Reshape(1000, 0);
    EXPECT_EQ(s.scene.windowHeight, 0);
    EXPECT_TRUE(std::isfinite(s.scene.cameraProjection.Data()[0]));
    EXPECT_EQ(s.scene.cameraProjection.Data()[0], width);
}

TEST(SceneHubTest, KeysOtherThanEscapeAndF2ChangeNothing)
{
    CChessScene hub;
    EnsureGLContext();
    hub.camera = std::make_unique<CCamera>();
    hub.Reshape(640, 480);
    const CMatrix4 projection = hub.cameraProjection;
    const CMatrix4 view = hub.cameraView;
    // 13 is the carriage return that Enter sends.
    const unsigned char keys[] = {'a', 'q', ' ', 13};
    for (unsigned char key : keys)
        hub.OnKey(key, 0, 0);  // the process goes on: only ESC ends it
    for (int key : {GLUT_KEY_F1, GLUT_KEY_F3, GLUT_KEY_LEFT, GLUT_KEY_HOME})
        hub.OnSpecialKey(key, 10, 10);
    EXPECT_FALSE(hub.fullScreen);
    EXPECT_EQ(hub.windowWidth, 640);
    EXPECT_EQ(hub.windowHeight, 480);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(hub.cameraProjection.Data()[i], projection.Data()[i]);
        EXPECT_EQ(hub.cameraView.Data()[i], view.Data()[i]);
    }
}

TEST(SceneHubTest, GamePlanIsOpenedFromTheWorkingFolderAndClosedWithTheHub)
{
    const ScopedTempDir temp("quillmoor-hub");
    const std::string& dir = temp.path;
    // The game plan file is looked up in the working folder, so the test moves into an empty
    // temporary folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    {
        CChessScene hub;
        hub.OpenGamePlan();
        // The inner scope closes this hub before the file is written, so the second hub is the
        // first to find it.
        EXPECT_EQ(hub.gamePlan, nullptr) << "no gameplan.txt: stays null";
    }
    WriteFile(dir + "/gameplan.txt", "e2 e4\n");
    CChessScene hub;
    hub.OpenGamePlan();
    ASSERT_NE(hub.gamePlan, nullptr);
    // The first character read is the file's first, so the stream is open at its start.
    EXPECT_EQ(std::fgetc(hub.gamePlan), 'e');
}

TEST(FrameClockTest, MeasuresTheTimeBetweenStartAndRead)
{
    const auto before = std::chrono::steady_clock::now();
    StartFrameTimer();
    // The frame timer counts nanoseconds, 1e9 counts per second, so 500000000 counts is half a
    // second.
    EXPECT_EQ(timerFrequency, 1000000000);
    // Half a second of counts, set back by hand: the frame time is that half second in seconds plus
    // what the monotonic clock saw pass meanwhile, never more.
    timerStart -= 500000000;
    ReadFrameTimer();
    const std::chrono::duration<double> passed = std::chrono::steady_clock::now() - before;
    // The frame time is at least the half second set back by hand, and at most that plus the real
    // time measured around the calls.
    EXPECT_GE(frameTime, 0.5);
    EXPECT_LE(frameTime, 0.5 + passed.count());

    // Equal readings give a frame time of 0 and an infinite rate, which turns nothing.
    CCamera camera;
    camera.SetYawSpeed(10);
    // The yaw speed of 10 is set, but the infinite rate still leaves the yaw at exactly 0.
    camera.Update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(camera.GetYaw(), 0.0f);
}
