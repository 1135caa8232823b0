/*
 * Checks the vector and matrix helpers against hand-worked values: vector sums and lengths, matrix
 * products and rigid inverses, points carried through a matrix, quarter turns and the element
 * setters. Matrices are read through Data() as 16 floats, translation in elements 12 to 14; the
 * helpers below build the shared cases.
 */
#include "math/matrix4.h"
#include "math/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Compares all 16 elements one by one, so a failure names the case and each element index that is
// off.
void ExpectMatrixNear(const CMatrix4& actual, const CMatrix4& expected, float tolerance, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.Data()[i], expected.Data()[i], tolerance) << what << ", element " << i;
}

CMatrix4 Translation(float x, float y, float z)
{
    CMatrix4 t;
    t.SetTranslation(x, y, z);
    return t;
}

CMatrix4 RotationYThenTranslation()
{
    CMatrix4 rotation;
    rotation.SetRotation(1, 30.0f * 3.14159265f / 180.0f);
    // Multiply(a, b) is a x b (the PostMultiply case below shows it), so a point is turned 30
    // degrees about y (axis 1) and then moved; with no scale the result is rigid, which
    // RigidInverse can undo.
    return CMatrix4::Multiply(Translation(1.0f, -2.0f, 5.0f), rotation);
}

}  // namespace

TEST(MathTest, VectorLengthAndNormalize)
{
    EXPECT_EQ(Length(CVector3(3, 4, 0)), 5.0f);
    const CVector3 n = Normalize(CVector3(0, 0, 2));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    const CVector3 zero = Normalize(CVector3(0, 0, 0));
    EXPECT_TRUE(std::isnan(zero.x)) << "a zero vector divides by zero";

    // Worked: (1,2,3) + (8,10,12) - (2,2,2) = (7,10,13); dividing by 0.5 doubles the ones vector.
    const CVector3 sum = CVector3(1, 2, 3) + CVector3(4, 5, 6) * 2.0f - CVector3(1, 1, 1) / 0.5f;
    EXPECT_EQ(sum.x, 7.0f);
    EXPECT_EQ(sum.y, 10.0f);
    EXPECT_EQ(sum.z, 13.0f);
}

TEST(MathTest, LengthSumsSquaresInDouble)
{
    // For this vector a float sum of the squares rounds differently from a double sum rounded once.
    const CVector3 v(1.00020003f, 0.300140023f, 0.00200000009f);
    const float xx = v.x * v.x, yy = v.y * v.y, zz = v.z * v.z;
    const float doubleSum = std::sqrt(static_cast<float>(static_cast<double>(xx) + yy + zz));
    // volatile forces each partial sum to be stored and rounded to float, so the compiler cannot
    // keep extra precision or fold the additions; this is the all-float path Length must not
    // match.
    volatile float floatSum = xx;
    floatSum = floatSum + yy;
    floatSum = floatSum + zz;
    // Guards the test itself: if both paths rounded alike, the equality below would pass whichever
    // sum Length used.
    ASSERT_NE(std::sqrt(static_cast<float>(floatSum)), doubleSum) << "the vector no longer tells the two apart";
    EXPECT_EQ(Length(v), doubleSum);
}

TEST(MathTest, MatrixCases)
{
    const CMatrix4 identity;
    const CMatrix4 m = RotationYThenTranslation();

    CMatrix4 scaled;
    scaled.SetScaling(2, 2, 2);
    CMatrix4 scaledInverse;
    scaledInverse.SetScaling(0.5f, 0.5f, 0.5f);
    const CMatrix4 notInverse = scaled.RigidInverse();

    struct Case {
        const char* name;
        std::function<CMatrix4()> actual;
        CMatrix4 expected;
        float tolerance;
    };
    // Exact cases use tolerance 0; the two products of the rotated m with its inverse allow 1e-6
    // for rounding in the sine and cosine terms.
    const Case cases[] = {
        {"default is identity", [] { return CMatrix4(); }, identity, 0.0f},
        {"rigid inverse of identity", [&] { return identity.RigidInverse(); }, identity, 0.0f},
        {"rigid inverse of a translation", [] { return Translation(1, 2, 3).RigidInverse(); },
         Translation(-1, -2, -3), 0.0f},
        {"m x rigid inverse", [&] { return CMatrix4::Multiply(m, m.RigidInverse()); }, identity, 1e-6f},
        {"rigid inverse x m", [&] { return CMatrix4::Multiply(m.RigidInverse(), m); }, identity, 1e-6f},
        {"identity x m", [&] { return CMatrix4::Multiply(identity, m); }, m, 0.0f},
        {"m x identity", [&] { return CMatrix4::Multiply(m, identity); }, m, 0.0f},
        {"PostMultiply is this x b", [&] { return m.PostMultiply(Translation(1, 0, 0)); },
         CMatrix4::Multiply(m, Translation(1, 0, 0)), 0.0f},
        {"PreMultiply is b x this", [&] { return m.PreMultiply(Translation(1, 0, 0)); },
         CMatrix4::Multiply(Translation(1, 0, 0), m), 0.0f},
    };
    for (const Case& c : cases)
        ExpectMatrixNear(c.actual(), c.expected, c.tolerance, c.name);

    EXPECT_EQ(CMatrix4().Data()[15], 1.0f);
    // A scale is not handled: the rigid inverse of a scaling is the scaling itself, not its inverse.
    EXPECT_EQ(notInverse.Data()[0], 2.0f);
    EXPECT_NE(notInverse.Data()[0], scaledInverse.Data()[0]);
}

TEST(MathTest, PointMatrixTransformsPoints)
{
    // PostMultiply with a vector returns a point matrix: the moved point (11, 22, 33) in elements
    // 0 to 2, 1 in element 3 and zeros after, the same layout the point constructor builds below.
    const CMatrix4 moved = Translation(1, 2, 3).PostMultiply(CVector3(10, 20, 30));
    EXPECT_EQ(moved.Data()[0], 11.0f);
    EXPECT_EQ(moved.Data()[1], 22.0f);
    EXPECT_EQ(moved.Data()[2], 33.0f);
    EXPECT_EQ(moved.Data()[3], 1.0f);
    EXPECT_EQ(moved.Data()[4], 0.0f);
}

TEST(MathTest, RotationsAreRightHanded)
{
    const float quarter = 3.14159265f / 2;
    struct Case {
        int axis;
        CVector3 in;
        CVector3 out;
    };
    // Right-handed quarter turns: about x, y goes to z; about y, z goes to x; about z, x goes to
    // y. Axis 3 names no axis and leaves the point as it was.
    const Case cases[] = {
        {0, CVector3(0, 1, 0), CVector3(0, 0, 1)},
        {1, CVector3(0, 0, 1), CVector3(1, 0, 0)},
        {2, CVector3(1, 0, 0), CVector3(0, 1, 0)},
        {3, CVector3(1, 2, 3), CVector3(1, 2, 3)},
    };
    for (const Case& c : cases) {
        CMatrix4 r;
        r.SetRotation(c.axis, quarter);
        const CMatrix4 p = r.PostMultiply(c.in);
        EXPECT_NEAR(p.Data()[0], c.out.x, 1e-6f) << "axis " << c.axis;
        EXPECT_NEAR(p.Data()[1], c.out.y, 1e-6f) << "axis " << c.axis;
        EXPECT_NEAR(p.Data()[2], c.out.z, 1e-6f) << "axis " << c.axis;
    }
}

TEST(MathTest, SettersTransposeAndRows)
{
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<float>(i);
    CMatrix4 m(values);

    const auto row3 = m.GetRow(3);
    ASSERT_TRUE(row3.has_value());
    // Storage is column-major with element i holding i: row 3 gathers elements 3, 7, 11 and 15,
    // one from each column; rows outside 0 to 3 give no value.
    EXPECT_EQ(*row3, (CMatrix4::Row{3, 7, 11, 15}));
    EXPECT_FALSE(m.GetRow(4).has_value());
    EXPECT_FALSE(m.GetRow(-1).has_value());

    m.Transpose();
    EXPECT_EQ(m.Data()[1], 4.0f);
    EXPECT_EQ(m.Data()[4], 1.0f);
    EXPECT_EQ(m.Data()[15], 15.0f);

    const float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    CMatrix4 r(values);
    r.SetRotationPart(nine);
    // SetRotationPart writes the nine values column by column into the upper-left 3x3, keeps
    // elements 3, 7, 11 and the translation 12 to 14, and sets element 15 to 1.
    const float expected[16] = {1, 2, 3, 3, 4, 5, 6, 7, 7, 8, 9, 11, 12, 13, 14, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.Data()[i], expected[i]) << "element " << i;

    CMatrix4 zero;
    zero.SetZero();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero.Data()[i], 0.0f);

    const CMatrix4 point(CVector3(4, 5, 6));
    const float pointExpected[16] = {4, 5, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(point.Data()[i], pointExpected[i]) << "element " << i;
}
