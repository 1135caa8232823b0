// 4 x 4 matrices as sixteen floats in OpenGL's column-major order: row r, column c sits at c * 4 + r,
// so Data() goes to glLoadMatrixf / glMultMatrixf / glGetFloatv unchanged. Default construction is the identity.
#pragma once

#include "math/vector3.h"

#include <array>
#include <optional>

class CMatrix4 {
public:
    using Row = std::array<float, 4>;

    CMatrix4() { SetIdentity(); }
    explicit CMatrix4(const float values[16]) { Set(values); }
    // The point matrix of v: zeros but for the first column, (v.x, v.y, v.z, 1).
    explicit CMatrix4(const CVector3& v);

    void SetZero();
    void SetIdentity();
    void Set(const float values[16]);
    void Set(const CMatrix4& other) { m = other.m; }

    float* Data() { return m.data(); }
    const float* Data() const { return m.data(); }

    // a x b: applied to a point, b acts first. Reads neither operand's storage through `this`.
    static CMatrix4 Multiply(const CMatrix4& a, const CMatrix4& b);
    CMatrix4 PostMultiply(const CMatrix4& b) const { return Multiply(*this, b); }
    CMatrix4 PostMultiply(const CVector3& v) const { return Multiply(*this, CMatrix4(v)); }
    CMatrix4 PreMultiply(const CMatrix4& b) const { return Multiply(b, *this); }
    CMatrix4 PreMultiply(const CVector3& v) const { return Multiply(CMatrix4(v), *this); }

    // Inverse of a rotation-plus-translation matrix: transposed rotation, translation -R^T t.
    // Not the inverse when the upper 3 x 3 block holds a scale. The bottom row is never read.
    CMatrix4 RigidInverse() const;

    // Angle in radians about x (axis 0), y (1) or z (2); any other axis leaves the identity.
    void SetRotation(int axis, float angle);
    // The upper-left 3 x 3 block, column by column; element 15 becomes 1, the rest keep their values.
    void SetRotationPart(const float values[9]);
    void SetTranslation(float x, float y, float z);
    void SetScaling(float x, float y, float z);
    void Transpose();
    // Row r (0 to 3) as four floats; any other r has no row.
    std::optional<Row> GetRow(int r) const;

private:
    std::array<float, 16> m;
};
