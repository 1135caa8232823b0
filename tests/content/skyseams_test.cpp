// The sky box as the program draws it: frames rendered from the cube's centre, looking straight at each
// of its twelve edges, large and small (the small frames read the textures' smaller mipmap levels);
// across every edge the colour may change no more than it changes between neighbouring pixels beside it.
#include "app/gldefaults.h"
#include "chess/object3d.h"
#include "model/modelloader.h"
#include "support/capture.h"
#include "support/glcontext.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct View {
    int size;            // a square frame of size x size pixels
    double fieldOfView;  // degrees; with 32 pixels over 60 degrees each pixel covers about 11 texels
};

using Row = std::vector<std::array<double, 3>>;

// Looks from the cube's centre at the middle of one edge, the edge upright through the frame's middle,
// and returns the frame's columns, each the mean of the middle half of its rows.
Row ColumnsAcrossEdge(C3DObject& sky, const View& view, const double middle[3], const double along[3])
{
    glViewport(0, 0, view.size, view.size);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(view.fieldOfView, 1.0, 1.0, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 0, middle[0], middle[1], middle[2], along[0], along[1], along[2]);
    sky.Draw(DRAW_TEXTURED);

    const std::vector<unsigned char> pixels = ReadFramePixels(view.size, view.size);
    Row columns(view.size, {0.0, 0.0, 0.0});
    const int first = view.size / 4, last = view.size * 3 / 4;
    for (int y = first; y < last; ++y)
        for (int x = 0; x < view.size; ++x)
            for (int c = 0; c < 3; ++c)
                columns[x][c] += pixels[(static_cast<size_t>(y) * view.size + x) * 3 + c] / 255.0 / (last - first);
    return columns;
}

double Step(const Row& row, int x)
{
    double step = 0.0;
    for (int c = 0; c < 3; ++c)
        step = std::max(step, std::abs(row[x + 1][c] - row[x][c]));
    return step;
}

}  // namespace

TEST(SkyBoxTest, NoLineAtAnyCubeEdgeNearOrFar)
{
    EnsureGLContext();
    SetupGLDefaults();
    ASSERT_EQ(chdir(QUILLMOOR_RUN_DIR), 0);
    C3DModel model;
    CaptureStdout([&] { model.Load("models/skybox.3ds"); });
    C3DObject sky(&model);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);

    const View views[] = {{256, 40.0}, {64, 50.0}, {32, 60.0}};
    int edges = 0;
    // The twelve edges in world space (the cube is axis-aligned about the origin): the edge runs along
    // one axis, at +-1 on the other two.
    for (int axis = 0; axis < 3; ++axis) {
        for (double s1 : {-1.0, 1.0}) {
            for (double s2 : {-1.0, 1.0}) {
                double middle[3] = {}, along[3] = {};
                middle[(axis + 1) % 3] = s1;
                middle[(axis + 2) % 3] = s2;
                along[axis] = 1.0;
                for (const View& view : views) {
                    const Row row = ColumnsAcrossEdge(sky, view, middle, along);
                    const int edge = view.size / 2 - 1;  // the edge lies between this column and the next
                    // The largest step between neighbouring columns beside the edge, a few pixels off it.
                    double beside = 0.0;
                    for (int x = view.size / 8; x < view.size * 7 / 8 - 1; ++x)
                        if (x < edge - 2 || x > edge + 2)
                            beside = std::max(beside, Step(row, x));
                    const double across = std::max({Step(row, edge - 1), Step(row, edge), Step(row, edge + 1)});
                    EXPECT_LE(across, beside * 1.5 + 3.0 / 255.0)
                        << "edge along axis " << axis << " at " << s1 << ", " << s2 << ", frame " << view.size
                        << ": the colour steps by " << across * 255 << " across it, by at most " << beside * 255
                        << " beside it";
                }
                ++edges;
            }
        }
    }
    EXPECT_EQ(edges, 12);
}
