// The generated chess pieces, read back through lib3ds: closed and outward-facing, the right size
// for their squares, within the triangle budget, and the knights facing the opponent.
#include "content/contentfiles.h"

using namespace content;

TEST(PiecesTest, EveryPieceIsClosedAndFacesOutward)
{
    for (const std::string& name : kPieceNames) {
        File3ds file = Load3ds(name);
        ASSERT_TRUE(file) << name;
        ForEachMesh(file.get(), [&](Lib3dsMesh* mesh) {
            EXPECT_EQ(UnpairedEdges(mesh), 0u) << name << " mesh " << mesh->name << " has holes or flipped faces";
        });
        EXPECT_GT(SignedVolume(file.get()), 0.1) << name;
    }
}

TEST(PiecesTest, PiecesShadeSmoothThroughSmoothingGroups)
{
    for (const std::string& name : kPieceNames) {
        File3ds file = Load3ds(name);
        ASSERT_TRUE(file) << name;
        size_t smooth = 0, total = 0;
        ForEachMesh(file.get(), [&](Lib3dsMesh* mesh) {
            for (Lib3dsDword i = 0; i < mesh->faces; ++i)
                smooth += mesh->faceL[i].smoothing != 0;
            total += mesh->faces;
        });
        EXPECT_GT(smooth, total * 8 / 10) << name;
    }
}

// Height in world units at the scene's scale, and the width of the foot in squares.
struct PieceSize {
    const char* name;
    double minHeight;
    double maxHeight;
};

TEST(PiecesTest, PiecesStandOnTheirSquareAtTheRightHeight)
{
    const PieceSize sizes[] = {
        {"pawn", 1.85, 2.15}, {"castle", 2.2, 2.7}, {"knight", 2.5, 3.0},
        {"bishop", 2.9, 3.3}, {"queen", 3.4, 3.8},  {"king", 3.85, 4.15},
    };
    std::vector<double> whiteHeights;
    for (const PieceSize& size : sizes) {
        for (const char* colour : {"w_", "b_"}) {
            std::string name = std::string(colour) + size.name;
            File3ds file = Load3ds(name);
            ASSERT_TRUE(file) << name;
            Bounds b = BoundsOf(file.get());
            EXPECT_EQ(b.min.z, 0.0) << name << " stands on z = 0";
            double height = b.max.z * kPieceScale;
            EXPECT_GE(height, size.minHeight) << name;
            EXPECT_LE(height, size.maxHeight) << name;
            if (colour[0] == 'w')
                whiteHeights.push_back(height);

            // The foot: the points on the ground, centred on the origin, about 3/4 of a square wide.
            double footRadius = 0.0, reach = 0.0;
            Bounds foot;
            ForEachMesh(file.get(), [&](Lib3dsMesh* mesh) {
                for (Lib3dsDword i = 0; i < mesh->points; ++i) {
                    Vec p = PointOf(mesh, i);
                    double r = std::hypot(p.x, p.y);
                    reach = std::max(reach, r);
                    if (p.z > 1e-6)
                        continue;
                    footRadius = std::max(footRadius, r);
                    foot.min = {std::min(foot.min.x, p.x), std::min(foot.min.y, p.y), 0};
                    foot.max = {std::max(foot.max.x, p.x), std::max(foot.max.y, p.y), 0};
                }
            });
            EXPECT_NEAR(foot.min.x + foot.max.x, 0.0, 1e-4) << name;
            EXPECT_NEAR(foot.min.y + foot.max.y, 0.0, 1e-4) << name;
            double footWidth = 2.0 * footRadius * kPieceScale / kSquare;
            EXPECT_GE(footWidth, 0.65) << name;
            EXPECT_LE(footWidth, 0.85) << name;
            EXPECT_LT(reach * kPieceScale, kSquare * 0.5) << name << " stays inside its square";
        }
    }
    // Pawn, rook, knight, bishop, queen, king: each taller than the one before, the king tallest.
    EXPECT_TRUE(std::is_sorted(whiteHeights.begin(), whiteHeights.end()));
    EXPECT_EQ(std::adjacent_find(whiteHeights.begin(), whiteHeights.end()), whiteHeights.end());
}

TEST(PiecesTest, AllThirtyTwoPiecesStayWithinTheTriangleBudget)
{
    // How many of each model the board setup places.
    const std::pair<const char*, int> counts[] = {{"pawn", 8},   {"castle", 2}, {"knight", 2},
                                                  {"bishop", 2}, {"queen", 1},  {"king", 1}};
    size_t total = 0;
    for (const auto& [piece, count] : counts) {
        for (const char* colour : {"w_", "b_"}) {
            File3ds file = Load3ds(std::string(colour) + piece);
            ASSERT_TRUE(file) << colour << piece;
            total += TriangleCount(file.get()) * count;
        }
    }
    // Drawn three times a frame (shadow, mirror, pieces): the set stays light enough for a software renderer.
    EXPECT_LE(total, 16000u);
}

TEST(PiecesTest, KnightsFaceTheOpponent)
{
    // White's knights look toward +x (toward row 8), Black's toward -x: the muzzle reaches further
    // forward than the mane reaches back.
    for (const auto& [name, forward] : {std::pair<const char*, double>{"w_knight", 1.0}, {"b_knight", -1.0}}) {
        File3ds file = Load3ds(name);
        ASSERT_TRUE(file) << name;
        double front = 0.0, back = 0.0;
        ForEachMesh(file.get(), [&](Lib3dsMesh* mesh) {
            for (Lib3dsDword i = 0; i < mesh->points; ++i) {
                Vec p = PointOf(mesh, i);
                if (p.z < 1.2)
                    continue;  // the head only, not the round base
                front = std::max(front, p.x * forward);
                back = std::max(back, -p.x * forward);
                EXPECT_LT(std::abs(p.y), 0.4) << name << ": the head is seen side-on along y";
            }
        });
        EXPECT_GT(front, back + 0.3) << name;
    }
}

TEST(PiecesTest, WhiteAndBlackShareTheirShapeAndDifferInWood)
{
    for (const char* piece : {"pawn", "castle", "knight", "bishop", "queen", "king"}) {
        File3ds white = Load3ds(std::string("w_") + piece);
        File3ds black = Load3ds(std::string("b_") + piece);
        ASSERT_TRUE(white && black) << piece;
        EXPECT_EQ(TriangleCount(white.get()), TriangleCount(black.get())) << piece;
        EXPECT_NEAR(SignedVolume(white.get()), SignedVolume(black.get()), 1e-3) << piece;
        Picture light, dark;
        ASSERT_TRUE(LoadPicture(TexturePath(white.get(), white->meshes), light)) << piece;
        ASSERT_TRUE(LoadPicture(TexturePath(black.get(), black->meshes), dark)) << piece;
        double lightSum = 0.0, darkSum = 0.0;
        for (int y = 0; y < light.height / 2; ++y)
            for (int x = 0; x < light.width; ++x)
                lightSum += light.Brightness(x, y);
        for (int y = 0; y < dark.height / 2; ++y)
            for (int x = 0; x < dark.width; ++x)
                darkSum += dark.Brightness(x, y);
        double lightMean = lightSum / (light.width * light.height / 2);
        double darkMean = darkSum / (dark.width * dark.height / 2);
        EXPECT_GT(lightMean, 0.65) << piece;
        EXPECT_LT(darkMean, 0.3) << piece;
    }
}
