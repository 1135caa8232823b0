// The scene object without drawing: square centres, placing, the glide and the shrink.
#include "chess/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The centres of the eight rows (along x) and columns (along z), as the program has always placed them.
const float kCentres[8] = {-8.66250038f, -6.1875f,    -3.71250010f, -1.23750007f,
                           1.23749995f,  3.71249986f, 6.1875f,      8.66250038f};

void ExpectAt(const C3DObject& object, float x, float y, float z, const std::string& what)
{
    const CVector3 p = object.GetPosition();
    EXPECT_EQ(p.x, x) << what;
    EXPECT_EQ(p.y, y) << what;
    EXPECT_EQ(p.z, z) << what;
}

// Animates until the glide reports its end; returns the number of calls that returned 1, or -1 when the
// object is still gliding after maxFrames.
int FramesToArrive(C3DObject& object, float fps, int maxFrames)
{
    for (int frame = 0; frame < maxFrames; ++frame)
        if (object.Animate(fps) == 0)
            return frame;
    return -1;
}

}  // namespace

TEST(SceneObjectTest, SquareCentres)
{
    for (int index = 0; index < 8; ++index) {
        float x = 0.0f, z = 0.0f;
        C3DObject::SquareToWorld(index + 1, static_cast<char>('a' + index), x, z);
        EXPECT_EQ(x, kCentres[index]) << "row " << index + 1;
        EXPECT_EQ(z, kCentres[index]) << "column " << static_cast<char>('a' + index);
    }
    // Off the board the same line continues; nothing is range-tested.
    float x = 0.0f, z = 0.0f;
    C3DObject::SquareToWorld(9, 'A', x, z);
    EXPECT_EQ(x, 11.1374998f);
    EXPECT_EQ(z, -87.8625031f);

    // The most negative row "%i" can read stays on that line too, without overflowing (the sanitizer
    // build would stop here).
    C3DObject::SquareToWorld(std::numeric_limits<int>::min(), 'a', x, z);
    EXPECT_EQ(x, static_cast<float>((static_cast<double>(std::numeric_limits<int>::min()) - 1) * 19.8 / 8 - 9.9 +
                                    1.2375f));
}

TEST(SceneObjectTest, NewObjectAndPlacing)
{
    C3DObject piece;
    EXPECT_EQ(piece.GetScale(), 1.0f);
    EXPECT_TRUE(piece.IsVisible());
    EXPECT_FALSE(piece.IsMoving());
    EXPECT_FALSE(piece.IsCapturing());
    EXPECT_EQ(piece.GetRow(), 0);
    EXPECT_EQ(piece.GetColumn(), 0);
    ExpectAt(piece, 0.0f, 0.0f, 0.0f, "new");

    piece.SetPosition(5.0f, 2.0f, 5.0f);
    piece.PlaceAt(2, 'e');
    ExpectAt(piece, kCentres[1], 2.0f, kCentres[4], "placing keeps the height");
    EXPECT_TRUE(piece.IsAt(2, 'e'));
    EXPECT_FALSE(piece.IsAt(2, 'E'));
    EXPECT_FALSE(piece.IsAt(3, 'e'));
    EXPECT_EQ(piece.Animate(60.0f), 0) << "a resting object does nothing";
    ExpectAt(piece, kCentres[1], 2.0f, kCentres[4], "after resting");

    piece.SetVisible(false);
    EXPECT_FALSE(piece.IsAt(2, 'e')) << "an invisible object is on no square";
}

TEST(SceneObjectTest, MoveToTakesTheSquareAtOnce)
{
    C3DObject pawn;
    pawn.PlaceAt(2, 'e');
    pawn.MoveTo(4, 'e');
    EXPECT_TRUE(pawn.IsAt(4, 'e'));
    EXPECT_FALSE(pawn.IsAt(2, 'e'));
    EXPECT_TRUE(pawn.IsMoving());
    ExpectAt(pawn, kCentres[1], 0.0f, kCentres[4], "the glide starts with the next Animate");

    EXPECT_EQ(pawn.Animate(60.0f), 1);
    const CVector3 p = pawn.GetPosition();
    EXPECT_FLOAT_EQ(p.x, kCentres[1] + 1.0f / 60.0f) << "one sixtieth of a unit along x";
    EXPECT_EQ(p.z, kCentres[4]);
}

TEST(SceneObjectTest, GlideStartingWithinTheSnapDistance)
{
    C3DObject piece;
    piece.PlaceAt(4, 'e');
    piece.SetPosition(kCentres[3] + 0.09f, 0.0f, kCentres[4]);
    piece.MoveTo(4, 'e');
    EXPECT_EQ(piece.Animate(60.0f), 1) << "the arrival frame still reports the glide";
    ExpectAt(piece, kCentres[3], 0.0f, kCentres[4], "snapped");
    EXPECT_FALSE(piece.IsMoving());
    EXPECT_EQ(piece.Animate(60.0f), 0);

    // The snap copies all three components of the destination.
    piece.SetDestination(1.0f, 0.05f, 1.0f);
    piece.SetPosition(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(piece.Animate(60.0f), 1);
    ExpectAt(piece, 1.0f, 0.05f, 1.0f, "SetDestination");
}

// At 10 frames per second and more a glide is the plain one: one step of 1/fps toward the destination per
// frame until it is nearer than 0.1. Below that a step that would pass the destination arrives instead,
// so every glide ends; the plain rule at 3 frames per second swings around e3 for ever.
TEST(SceneObjectTest, GlideArrivesAtEveryFrameRate)
{
    struct Case {
        float fps;
        int toRow;  // from e2
    };
    const Case cases[] = {{144.0f, 4}, {60.0f, 4}, {30.0f, 3}, {10.0f, 4}, {10.0f, 3}, {9.0f, 3},
                          {5.0f, 3},   {3.0f, 3},  {3.0f, 4},  {1.0f, 3},  {0.25f, 8}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.fps) + " fps to row " + std::to_string(c.toRow);
        C3DObject pawn;
        pawn.PlaceAt(2, 'e');
        pawn.MoveTo(c.toRow, 'e');
        const float distance = kCentres[c.toRow - 1] - kCentres[1];

        if (c.fps >= 10.0f) {
            // Frame by frame the same positions as the plain glide.
            CVector3 plain = pawn.GetPosition();
            const CVector3 destination(kCentres[c.toRow - 1], 0.0f, kCentres[4]);
            for (int frame = 0; frame < 10000; ++frame) {
                const bool plainArrives = Length(destination - plain) < 0.1f;
                plain = plainArrives ? destination : plain + (Normalize(destination - plain) * 1.0f) / c.fps;
                ASSERT_EQ(pawn.Animate(c.fps), 1) << what << ", frame " << frame;
                ExpectAt(pawn, plain.x, plain.y, plain.z, what);
                if (plainArrives)
                    break;
            }
        } else {
            const int frames = FramesToArrive(pawn, c.fps, 1000);
            ASSERT_GT(frames, 0) << what << ": the glide never ends";
            EXPECT_LE(frames, static_cast<int>(std::ceil(distance * c.fps))) << what;
        }
        EXPECT_FALSE(pawn.IsMoving()) << what;
        EXPECT_EQ(pawn.Animate(c.fps), 0) << what;
        ExpectAt(pawn, kCentres[c.toRow - 1], 0.0f, kCentres[4], what);
    }
}

TEST(SceneObjectTest, Shrinking)
{
    struct Case {
        const char* name;
        float scale;
        float fps;
        int framesStillVisible;  // Animate calls after which the object is still there
        float scaleThen;
    };
    const Case cases[] = {
        // 144 frames of 1/120 leave a rounding rest above 0: the piece vanishes in the 145th.
        {"scale 1.2 at 60 fps", 1.2f, 60.0f, 144, 8.55388748e-07f},
        // The step is taken in double and the result rounded once.
        {"scale 1.2 at 3 fps", 1.2f, 3.0f, 7, 0.0333333649f},
        {"exactly 0 stays one frame more", 0.5f, 1.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        C3DObject piece;
        piece.PlaceAt(8, 'd');
        piece.SetScale(c.scale);
        piece.StartCapture();
        for (int frame = 0; frame < c.framesStillVisible; ++frame) {
            ASSERT_EQ(piece.Animate(c.fps), 0) << c.name << ": a shrinking piece never reports moving";
            ASSERT_TRUE(piece.IsAt(8, 'd')) << c.name << ": found on its square until it vanishes";
        }
        EXPECT_EQ(piece.GetScale(), c.scaleThen) << c.name;
        EXPECT_TRUE(piece.IsCapturing()) << c.name;
        EXPECT_EQ(piece.Animate(c.fps), 0) << c.name;
        EXPECT_LT(piece.GetScale(), 0.0f) << c.name;
        EXPECT_FALSE(piece.IsVisible()) << c.name;
        EXPECT_FALSE(piece.IsCapturing()) << c.name;
        EXPECT_FALSE(piece.IsAt(8, 'd')) << c.name;
        const float gone = piece.GetScale();
        EXPECT_EQ(piece.Animate(c.fps), 0) << c.name;
        EXPECT_EQ(piece.GetScale(), gone) << c.name << ": a vanished piece is left alone";
    }
}

TEST(SceneObjectTest, CaptureStopsTheGlide)
{
    C3DObject piece;
    piece.PlaceAt(2, 'e');
    piece.MoveTo(4, 'e');
    EXPECT_EQ(piece.Animate(60.0f), 1);
    const CVector3 before = piece.GetPosition();
    piece.StartCapture();
    EXPECT_TRUE(piece.IsMoving()) << "StartCapture leaves the glide flag";
    EXPECT_EQ(piece.Animate(60.0f), 0);
    ExpectAt(piece, before.x, before.y, before.z, "a shrinking piece does not glide");
}
