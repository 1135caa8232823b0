// Frame rendering: the passes of one frame, top to bottom (six, and the square marks when the hub holds
// any). Owns no GL objects; uses the hub's shadow map and framebuffer, its program, its matrices, its
// scene objects and its square marks. Allocates nothing.
#include "app/chessscene.h"
#include "app/scenefacts.h"

#include "chess/object3d.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>

namespace {
constexpr GLint kStencilBoard = 1;
constexpr GLuint kAllStencilBits = ~0u;
constexpr GLint kShadowMapUnit = 1;
constexpr GLfloat kReadoutGrey = 0.5f;
constexpr GLfloat kReadoutX = 0.0f;
constexpr GLfloat kReadoutY = 40.0f;
constexpr int kReadoutLength = 50;

using scenefacts::kBoardAlpha;

// The square marks' colours by SquareTint, blended over the board: translucent enough that the wood's
// grain and its light or dark colour show through, strong enough to read on either.
constexpr GLfloat kTintColours[][4] = {
    {0.61f, 0.78f, 0.0f, 0.5f},   // the last move: yellow-green
    {1.0f, 0.08f, 0.04f, 0.6f},   // check: red
    {0.5f, 0.0f, 0.0f, 0.78f},    // mate: a darker red
    {0.08f, 0.66f, 0.16f, 0.6f},  // the annotators' green
    {0.86f, 0.1f, 0.08f, 0.6f},   // red
    {0.96f, 0.8f, 0.08f, 0.6f},   // yellow
    {0.1f, 0.38f, 0.94f, 0.6f},   // blue
    {0.62f, 0.18f, 0.86f, 0.6f},  // the engine's best move: violet
};
// An arrow's shape in half squares: its shaft's half width, its head's half width and length, and how
// far the tip reaches past the target square's centre.
constexpr float kShaftHalfWidth = 0.22f;
constexpr float kHeadHalfWidth = 0.56f;
constexpr float kHeadLength = 0.9f;
constexpr float kTipBeyondCentre = 0.3f;
// Arrows are more opaque than the squares under them, so they read over a coloured square.
constexpr float kArrowAlpha = 0.8f;
// The marks lie in the board's top face; pulled this much towards the eye they pass the depth test
// against it everywhere, at any angle.
constexpr GLfloat kMarkOffsetFactor = -1.0f;
constexpr GLfloat kMarkOffsetUnits = -2.0f;

// In: the window framebuffer, unit 0 active. Out: lighting and unit 0 texturing off, colour and depth cleared.
void BeginFrame()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Shadow pass: the light's view into the shadow map; depth only, back faces, flat, offset, fixed function.
void ShadowPass(CChessScene& scene)
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(scene.lightProjection.Data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(scene.lightView.Data());
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);

    glCullFace(GL_FRONT);
    glShadeModel(GL_FLAT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, scene.shadowFramebuffer);
    glClear(GL_DEPTH_BUFFER_BIT);
    scene.DrawPieces(DRAW_WITH_BOARD);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
    // The camera passes start from an empty window depth buffer.
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Stencil marking: camera view; no colour, no depth test; every board pixel gets stencil 1.
// Out: colour and depth test back on, stencil test passing only where the board is.
void MarkBoardStencil(CChessScene& scene)
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(scene.cameraProjection.Data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(scene.cameraView.Data());
    glViewport(0, 0, scene.windowWidth, scene.windowHeight);

    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glStencilFunc(GL_ALWAYS, kStencilBoard, kAllStencilBits);
    scene.board->Draw(DRAW_WITH_BOARD);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glStencilFunc(GL_EQUAL, kStencilBoard, kAllStencilBits);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Texture matrix of unit 1: eye space of the camera pass -> shadow-map coordinates.
void SetShadowTextureMatrix(const CChessScene& scene)
{
    const CMatrix4 inverseView = scene.cameraView.RigidInverse();
    glActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // bias: the light's clip space [-1, 1] -> texture and depth range [0, 1]
    glTranslatef(0.5f, 0.5f, 0.5f);
    glScalef(0.5f, 0.5f, 0.5f);
    glMultMatrixf(scene.lightProjection.Data());
    glMultMatrixf(scene.lightView.Data());
    glMultMatrixf(inverseView.Data());
    glMatrixMode(GL_MODELVIEW);
    glActiveTexture(GL_TEXTURE0);
}

// Mirror pass: program on, lighting on, stencil == 1, front faces culled (the reflection turns every
// triangle round), light 0 reflected through the board plane. Out: back faces culled, texturing on.
void MirrorPass(CChessScene& scene)
{
    scene.UseShader(scene.shaderProgram);
    glUniform1i(glGetUniformLocation(scene.shaderProgram, "shadowMap"), kShadowMapUnit);
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT0, GL_AMBIENT, scenefacts::kLitPassAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, scenefacts::kLitPassBright);
    glLightfv(GL_LIGHT0, GL_SPECULAR, scenefacts::kLitPassBright);
    SetShadowTextureMatrix(scene);

    // Light positions go through the current modelview matrix, the camera view, into eye space.
    const GLfloat lightpm[] = {lightPosition.x, -lightPosition.y, lightPosition.z, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightpm);
    glEnable(GL_TEXTURE_2D);

    glCullFace(GL_FRONT);
    scene.DrawPieces(DRAW_TEXTURED | DRAW_MIRRORED);
    glCullFace(GL_BACK);
}

// Board pass: no stencil, blended at "alpha" over the mirror image, the real light; writes depth.
void BoardPass(CChessScene& scene)
{
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glLightfv(GL_LIGHT0, GL_POSITION, scenefacts::kLightPosition);
    glUniform1f(glGetUniformLocation(scene.shaderProgram, "alpha"), kBoardAlpha);
    scene.board->Draw(DRAW_TEXTURED);
    glDisable(GL_BLEND);
}

// One triangle on the board's top face, turned counter-clockwise seen from above (the front face, kept
// by back-face culling) whichever order its corners come in.
void BoardTriangle(float ax, float az, float bx, float bz, float cx, float cz)
{
    glVertex3f(ax, 0.0f, az);
    if ((bz - az) * (cx - ax) - (bx - ax) * (cz - az) >= 0.0f) {
        glVertex3f(bx, 0.0f, bz);
        glVertex3f(cx, 0.0f, cz);
    } else {
        glVertex3f(cx, 0.0f, cz);
        glVertex3f(bx, 0.0f, bz);
    }
}

// A flat arrow from the centre of one square to the centre of another: a shaft and a head that meet
// without overlapping, so the translucent colour is even.
void DrawArrow(const BoardArrow& arrow)
{
    constexpr float h = C3DObject::kHalfSquare;
    float fromX = 0.0f, fromZ = 0.0f, toX = 0.0f, toZ = 0.0f;
    C3DObject::SquareToWorld(arrow.fromRow, arrow.fromColumn, fromX, fromZ);
    C3DObject::SquareToWorld(arrow.toRow, arrow.toColumn, toX, toZ);
    const float length = std::hypot(toX - fromX, toZ - fromZ);
    if (length < h)
        return;  // from a square to itself: nothing to point at
    const float dx = (toX - fromX) / length;
    const float dz = (toZ - fromZ) / length;
    const float px = -dz;  // across the arrow
    const float pz = dx;
    const float tipX = toX + dx * kTipBeyondCentre * h;
    const float tipZ = toZ + dz * kTipBeyondCentre * h;
    const float baseX = tipX - dx * kHeadLength * h;
    const float baseZ = tipZ - dz * kHeadLength * h;
    const float shaft = kShaftHalfWidth * h;
    const float head = kHeadHalfWidth * h;
    const GLfloat* colour = kTintColours[static_cast<int>(arrow.tint)];
    glColor4f(colour[0], colour[1], colour[2], kArrowAlpha);
    BoardTriangle(fromX + px * shaft, fromZ + pz * shaft, fromX - px * shaft, fromZ - pz * shaft,
                  baseX - px * shaft, baseZ - pz * shaft);
    BoardTriangle(fromX + px * shaft, fromZ + pz * shaft, baseX - px * shaft, baseZ - pz * shaft,
                  baseX + px * shaft, baseZ + pz * shaft);
    BoardTriangle(baseX + px * head, baseZ + pz * head, baseX - px * head, baseZ - pz * head, tipX, tipZ);
}

// Mark pass, only when the hub holds square marks or arrows: each square a flat quad in the board's top
// face (y = 0), in its tint, then the arrows as flat triangles over them; fixed function, unlit,
// untextured, blended, depth-tested against the board with a polygon offset and writing no depth, so the
// pieces drawn next stand over it. The current colour is kept (the piece pass reads it as its material).
// Out: the program, lighting and texturing as the mirror pass left them.
void MarkPass(CChessScene& scene)
{
    if (scene.squareMarks.empty() && scene.boardArrows.empty())
        return;
    scene.StopShader();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kMarkOffsetFactor, kMarkOffsetUnits);
    glPushAttrib(GL_CURRENT_BIT);

    constexpr float h = C3DObject::kHalfSquare;
    glBegin(GL_QUADS);
    for (const SquareMark& mark : scene.squareMarks) {
        float x = 0.0f;
        float z = 0.0f;
        C3DObject::SquareToWorld(mark.row, mark.column, x, z);
        glColor4fv(kTintColours[static_cast<int>(mark.tint)]);
        // Counter-clockwise seen from above: the front face, kept by back-face culling.
        glVertex3f(x - h, 0.0f, z - h);
        glVertex3f(x - h, 0.0f, z + h);
        glVertex3f(x + h, 0.0f, z + h);
        glVertex3f(x + h, 0.0f, z - h);
    }
    glEnd();
    glBegin(GL_TRIANGLES);
    for (const BoardArrow& arrow : scene.boardArrows)
        DrawArrow(arrow);
    glEnd();

    glPopAttrib();
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    scene.UseShader(scene.shaderProgram);
}

// Piece pass: the pieces, textured and lit, depth-tested against the board.
void PiecePass(CChessScene& scene)
{
    scene.DrawPieces(DRAW_TEXTURED);
}

// Sky box and read-out: fixed function, unlit, flat; the sky modulated by the current colour, then the
// frame rate in grey at the top left on a y-down pixel projection. Out: the current colour is the grey.
void SkyBoxAndReadout(CChessScene& scene)
{
    glDisable(GL_LIGHTING);
    scene.StopShader();
    glShadeModel(GL_FLAT);
    scene.skyBox->Draw(DRAW_TEXTURED);
    glDisable(GL_TEXTURE_2D);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, scene.windowWidth, scene.windowHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor4f(kReadoutGrey, kReadoutGrey, kReadoutGrey, 1.0f);
    if (scene.showReadout) {
        glRasterPos2f(kReadoutX, kReadoutY);
        char Framerate[kReadoutLength];
        std::snprintf(Framerate, sizeof Framerate, "%f fps", scene.fps);
        for (const char* c = Framerate; *c != '\0'; ++c)
            glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *c);
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
}

int CChessScene::Render()
{
    BeginFrame();
    ShadowPass(*this);
    MarkBoardStencil(*this);
    MirrorPass(*this);
    BoardPass(*this);
    MarkPass(*this);
    PiecePass(*this);
    SkyBoxAndReadout(*this);
    glFinish();
    return 0;
}
