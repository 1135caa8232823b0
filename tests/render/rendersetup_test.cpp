// The render setup after the hub's real Init in the runnable folder: the light matrices, the shadow map
// and its framebuffer, and the state the first frame takes for granted.
#include "app/chessscene.h"
#include "support/glcontext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

namespace {

using Vec4 = std::array<float, 4>;

// Reads Data() as column-major, so element (row, col) sits at col * 4 + row and the result is m
// times v. With v[3] = 1, the translation in Data()[12..14] adds straight onto r[0..2].
Vec4 Transform(const CMatrix4& m, const Vec4& v)
{
    Vec4 r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[row] += m.Data()[col * 4 + row] * v[col];
    return r;
}

// Starts at 0, so a query that writes nothing reads as 0.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Queries whatever texture is bound to GL_TEXTURE_2D on the active unit, so the caller must select
// the unit first.
GLint TextureParameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// The hub initialised as start-up does, in the folder that holds the models and shader files.
class RenderSetupTest : public ::testing::Test {
protected:
    // Init reads its model and shader files relative to the working folder, so the folder change
    // must come before any test calls Init.
    void SetUp() override
    {
        EnsureGLContext();
        ASSERT_EQ(chdir(QUILLMOOR_RUN_DIR), 0);
    }

    // Each test calls Init itself, so a test can set GL state before it, as the clear-colour test
    // does.
    CChessScene scene;
};

}  // namespace

// These are the entries of a perspective frustum. 2.4142136 is cot(22.5°), a 45° field, and the
// equal [0] and [5] give an aspect of 1. From -(f+n)/(f-n) = -7/3 and -2fn/(f-n) = -66.67, the
// near plane is 20 and the far plane 50.
TEST_F(RenderSetupTest, LightProjectionIsTheLightFrustum)
{
    ASSERT_EQ(scene.Init(), 0);
    std::array<float, 16> expected{};
    expected[0] = 2.4142136f;
    expected[5] = 2.4142136f;
    expected[10] = -2.3333333f;
    expected[11] = -1.0f;
    expected[14] = -66.666667f;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(scene.lightProjection.Data()[i], expected[i], 1e-5f) << "element " << i;
}

// The translation column is where the world origin, the board centre, lands: 35.355 units straight
// ahead. v[2], v[6] and v[10] form the row that gives view-space z.
TEST_F(RenderSetupTest, LightViewLooksFromTheLightAtTheBoardCentre)
{
    ASSERT_EQ(scene.Init(), 0);
    const float* v = scene.lightView.Data();
    EXPECT_NEAR(v[12], 0.0f, 1e-5f);
    EXPECT_NEAR(v[13], 0.0f, 1e-5f);
    EXPECT_NEAR(v[14], -35.355339f, 1e-4f);
    EXPECT_NEAR(v[2], -0.70710677f, 1e-6f);
    EXPECT_NEAR(v[6], 0.56568542f, 1e-6f);
    EXPECT_NEAR(v[10], -0.42426407f, 1e-6f);

    const Vec4 light = Transform(scene.lightView, {lightPosition.x, lightPosition.y, lightPosition.z, 1});
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(light[i], 0.0f, 1e-4f);

    // Every board corner lies inside the light's depth range, 20 to 50 units in front of it.
    for (float x : {-9.9f, 9.9f})
        for (float z : {-9.9f, 9.9f}) {
            // depth = 35.355 + 0.7071x + 0.4243z. At x = z = 9.9 that is about 46.56, and at -9.9,
            // -9.9 about 24.15, both within the frustum's 20 to 50.
            const float depth = -Transform(scene.lightView, {x, 0, z, 1})[2];
            EXPECT_GE(depth, 24.15f) << x << ", " << z;
            EXPECT_LE(depth, 46.57f) << x << ", " << z;
        }
}

// The shadow texture is expected on unit 1, so the unit is switched before the binding and
// parameters are read, and switched back to 0 afterwards.
TEST_F(RenderSetupTest, ShadowMapIsACompleteDepthOnlyFramebufferOnUnitOne)
{
    ASSERT_EQ(scene.Init(), 0);
    EXPECT_NE(scene.shadowTexture, 0u);
    EXPECT_NE(scene.shadowFramebuffer, 0u);

    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), scene.shadowTexture);
    GLint width = 0, height = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(height, 2048);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT16);
    const std::pair<GLenum, GLint> parameters[] = {
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
        {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
        {GL_TEXTURE_WRAP_S, GL_CLAMP},
        {GL_TEXTURE_WRAP_T, GL_CLAMP},
        {GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE},
        {GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL},
    };
    // The compare mode and function make a shadow lookup return a depth comparison rather than the
    // stored depth.
    for (const auto& [name, value] : parameters)
        EXPECT_EQ(TextureParameter(name), value) << "parameter 0x" << std::hex << name;
    glActiveTexture(GL_TEXTURE0);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, scene.shadowFramebuffer);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLint attached = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), scene.shadowTexture);
    // The draw and read buffers are per-framebuffer state, so they are read while the shadow
    // framebuffer is bound. NONE means the framebuffer has no colour output.
    EXPECT_EQ(Integer(GL_DRAW_BUFFER), GL_NONE);
    EXPECT_EQ(Integer(GL_READ_BUFFER), GL_NONE);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

TEST_F(RenderSetupTest, LeavesTheWindowBoundAndAClearedWindowOpaqueBlack)
{
    // The alpha of 0.5 also proves that the alpha of 255 read below comes from Init.
    glClearColor(0.3f, 0.6f, 0.9f, 0.5f);  // Init's clear colour must replace this one
    ASSERT_EQ(scene.Init(), 0);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(Integer(GL_SHADE_MODEL), GL_SMOOTH);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(Vec4({colour[0], colour[1], colour[2], colour[3]}), Vec4({1, 1, 1, 1}));

    // Clears with whatever clear colour Init left, then reads one pixel back as RGBA bytes.
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<unsigned char> pixel = ReadPixels(100, 100, 1, 1, PixelFormat::Rgba);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
}
