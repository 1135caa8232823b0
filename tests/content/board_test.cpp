// The generated board and sky box, read back through lib3ds and DevIL: the playing surface where the
// scene puts it, its checker under the scene's square centres, the frame's labels, and a sky that is
// seen from inside and meets itself without seams.
#include "chess/object3d.h"
#include "content/contentfiles.h"

using namespace content;

namespace {

// Average brightness of the texture around texture coordinate (u, v), over a few texels.
double BrightnessAround(const Picture& picture, double u, double v, int radius)
{
    int cx = static_cast<int>(u * picture.width), cy = static_cast<int>((1.0 - v) * picture.height);
    double sum = 0.0;
    int n = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x, ++n)
            sum += picture.Brightness(x, y);
    return sum / n;
}

// The generated board, read through lib3ds.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board); }

    File3ds board = Load3ds("chessboard");
};

}  // namespace

TEST_F(BoardTest, PlayingSurfaceLiesAtZeroAndIs19Point8Wide)
{
    Picture squares;
    Lib3dsMesh* surface = MeshWithPicture(board.get(), "surface", squares);
    ASSERT_NE(surface, nullptr);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (Lib3dsDword i = 0; i < surface->points; ++i) {
        const Lib3dsVector& p = surface->pointL[i].pos;
        EXPECT_EQ(p[2], 0.0f);
        minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
    }
    EXPECT_EQ(minX, -9.9f);
    EXPECT_EQ(maxX, 9.9f);
    EXPECT_EQ(minY, -9.9f);
    EXPECT_EQ(maxY, 9.9f);
    for (Lib3dsDword i = 0; i < surface->faces; ++i) {
        Vec a = PointOf(surface, surface->faceL[i].points[0]), b = PointOf(surface, surface->faceL[i].points[1]),
            c = PointOf(surface, surface->faceL[i].points[2]);
        EXPECT_GT(CrossOf(Sub(b, a), Sub(c, a)).z, 0.0) << "face " << i << " faces up";
    }

    // Nothing stands above the surface (it is the mirror plane); the slab below closes the board.
    Bounds all = BoundsOf(board.get());
    EXPECT_EQ(all.max.z, 0.0);
    EXPECT_LT(all.min.z, -0.3);
    EXPECT_GT(all.max.x, 10.5);
    EXPECT_GT(SignedVolume(board.get()), 19.8 * 19.8 * 0.3);
}

TEST_F(BoardTest, CheckerLinesUpWithTheSquareCentresA1DarkH1Light)
{
    Picture squares;
    Lib3dsMesh* surface = MeshWithPicture(board.get(), "surface", squares);
    ASSERT_NE(surface, nullptr);

    double darkest[2] = {1.0, 1.0}, brightest[2] = {0.0, 0.0};  // [light squares, dark squares]
    double a1 = 0.0, h1 = 0.0;
    for (int row = 1; row <= 8; ++row) {
        for (char column = 'a'; column <= 'h'; ++column) {
            float x = 0.0f, z = 0.0f;
            C3DObject::SquareToWorld(row, column, x, z);
            // The scene turns model +y into world -z.
            double u = 0.0, v = 0.0;
            ASSERT_TRUE(TexelAt(surface, x, -z, u, v)) << row << column;
            double brightness = BrightnessAround(squares, u, v, 12);
            bool dark = (row + (column - 'a' + 1)) % 2 == 0;
            darkest[dark] = std::min(darkest[dark], brightness);
            brightest[dark] = std::max(brightest[dark], brightness);
            if (row == 1 && column == 'a')
                a1 = brightness;
            if (row == 1 && column == 'h')
                h1 = brightness;
        }
    }
    EXPECT_LT(a1, h1);
    EXPECT_LT(brightest[1] + 0.15, darkest[0]) << "every dark square is clearly darker than every light one";
    EXPECT_GT(darkest[0], 0.7) << "light squares are bright: the board is drawn at 60% over black";
}

TEST_F(BoardTest, FrameCarriesTheFileLettersAndRankNumbers)
{
    Picture picture;
    Lib3dsMesh* frame = MeshWithPicture(board.get(), "frame", picture);
    ASSERT_NE(frame, nullptr);

    // Light inlay on dark wood: count bright texels around each label's place on the frame, on all
    // four sides, and compare with the bare frame beside the board's corners.
    auto inkAround = [&](double x, double y) {
        int ink = 0;
        for (double dx = -0.3; dx <= 0.3; dx += 0.02)
            for (double dy = -0.3; dy <= 0.3; dy += 0.02) {
                double u = 0.0, v = 0.0;
                if (TexelAt(frame, x + dx, y + dy, u, v) &&
                    picture.Brightness(static_cast<int>(u * picture.width),
                                       static_cast<int>((1.0 - v) * picture.height)) > 0.75)
                    ++ink;
            }
        return ink;
    };
    const double middle = 10.6;  // halfway across the frame
    for (int i = 0; i < 8; ++i) {
        double centre = -9.9 + (i + 0.5) * 2.475;
        EXPECT_GT(inkAround(-middle, centre), 40) << "file label on White's side, " << i;
        EXPECT_GT(inkAround(middle, centre), 40) << "file label on Black's side, " << i;
        EXPECT_GT(inkAround(centre, middle), 40) << "rank label on the a side, " << i;
        EXPECT_GT(inkAround(centre, -middle), 40) << "rank label on the h side, " << i;
    }
    EXPECT_LT(inkAround(-middle, -middle), 10) << "the corner carries no label";

    // The wood and the labels are mapped without stretching: every face shows the same texture
    // area per unit of its own area.
    double densityMin = 1e30, densityMax = 0.0;
    for (Lib3dsDword i = 0; i < frame->faces; ++i) {
        const Lib3dsWord* idx = frame->faceL[i].points;
        Vec a = PointOf(frame, idx[0]), b = PointOf(frame, idx[1]), c = PointOf(frame, idx[2]);
        Vec ta{frame->texelL[idx[0]][0], frame->texelL[idx[0]][1], 0},
            tb{frame->texelL[idx[1]][0], frame->texelL[idx[1]][1], 0},
            tc{frame->texelL[idx[2]][0], frame->texelL[idx[2]][1], 0};
        double density = std::abs(CrossOf(Sub(tb, ta), Sub(tc, ta)).z) / std::abs(CrossOf(Sub(b, a), Sub(c, a)).z);
        densityMin = std::min(densityMin, density);
        densityMax = std::max(densityMax, density);
    }
    EXPECT_LT(densityMax, densityMin * 1.01);
}

TEST(SkyBoxTest, CubeSeenFromInsideWithinTheFarPlane)
{
    File3ds sky = Load3ds("skybox");
    ASSERT_TRUE(sky);
    EXPECT_LT(SignedVolume(sky.get()), -100000.0) << "every face looks inward";
    Bounds b = BoundsOf(sky.get());
    for (double half : {-b.min.x, -b.min.y, -b.min.z, b.max.x, b.max.y, b.max.z})
        EXPECT_NEAR(half, 60.0, 1e-4);
    // The camera stands 25 units from the origin and sees 150 units far.
    EXPECT_LT(25.0 + std::sqrt(3.0) * 60.0, 150.0);
}

TEST(SkyBoxTest, FacesMeetWithoutSeamsAndTheSkyIsBright)
{
    File3ds sky = Load3ds("skybox");
    ASSERT_TRUE(sky);
    struct Face {
        Lib3dsMesh* mesh;
        Picture picture;
    };
    std::vector<Face> faces;
    ForEachMesh(sky.get(), [&](Lib3dsMesh* mesh) {
        Face face{mesh, {}};
        ASSERT_TRUE(LoadPicture(TexturePath(sky.get(), mesh), face.picture)) << mesh->name;
        EXPECT_LE(face.picture.width, 1024);
        faces.push_back(std::move(face));
    });
    ASSERT_EQ(faces.size(), 6u);

    // The colour a face shows at a point of the cube, through its texture coordinates.
    auto colourAt = [](const Face& face, Vec p, std::array<double, 3>& colour) {
        const Lib3dsMesh* m = face.mesh;
        for (Lib3dsDword i = 0; i < m->faces; ++i) {
            const Lib3dsWord* idx = m->faceL[i].points;
            Vec a = PointOf(m, idx[0]), b = PointOf(m, idx[1]), c = PointOf(m, idx[2]);
            Vec n = CrossOf(Sub(b, a), Sub(c, a));
            double area = DotOf(n, n);
            if (std::abs(DotOf(n, Sub(p, a))) > 1e-3 * std::sqrt(area))
                return false;  // not in this face's plane
            double l0 = DotOf(n, CrossOf(Sub(c, b), Sub(p, b))) / area;
            double l1 = DotOf(n, CrossOf(Sub(a, c), Sub(p, c))) / area;
            double l2 = 1.0 - l0 - l1;
            if (l0 < -1e-6 || l1 < -1e-6 || l2 < -1e-6)
                continue;
            double u = l0 * m->texelL[idx[0]][0] + l1 * m->texelL[idx[1]][0] + l2 * m->texelL[idx[2]][0];
            double v = l0 * m->texelL[idx[0]][1] + l1 * m->texelL[idx[1]][1] + l2 * m->texelL[idx[2]][1];
            colour = face.picture.Sample(u, v);
            return true;
        }
        return false;
    };

    // Walk all twelve edges of the cube; the two faces that meet there must show the same sky.
    int compared = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (double s1 : {-60.0, 60.0}) {
            for (double s2 : {-60.0, 60.0}) {
                for (double t = -57.0; t <= 57.0; t += 3.0) {
                    double c[3];
                    c[axis] = t;
                    c[(axis + 1) % 3] = s1;
                    c[(axis + 2) % 3] = s2;
                    std::vector<std::array<double, 3>> seen;
                    for (const Face& face : faces) {
                        std::array<double, 3> colour{};
                        if (colourAt(face, {c[0], c[1], c[2]}, colour))
                            seen.push_back(colour);
                    }
                    ASSERT_EQ(seen.size(), 2u) << "two faces meet at every edge";
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(seen[0][k], seen[1][k], 0.03)
                            << "edge point " << c[0] << " " << c[1] << " " << c[2];
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 400);

    // It is drawn at half brightness, so the sky above the horizon must be bright.
    for (const Face& face : faces) {
        if (std::string(face.mesh->name) != "sky_top")
            continue;
        double sum = 0.0;
        for (int y = 0; y < face.picture.height; y += 4)
            for (int x = 0; x < face.picture.width; x += 4)
                sum += face.picture.Brightness(x, y);
        EXPECT_GT(sum / ((face.picture.height / 4) * (face.picture.width / 4)), 0.6);
    }
}
