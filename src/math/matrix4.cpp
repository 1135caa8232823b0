/*
 * Builds, combines and inverts 4 x 4 transforms stored as sixteen column-major floats, where
 * element c * 4 + r is row r, column c. The Set* builders start from SetZero or SetIdentity and
 * write only the entries they need. Multiply, RigidInverse and Transpose build their results in
 * separate storage.
 */
#include "math/matrix4.h"

#include <cmath>

CMatrix4::CMatrix4(const CVector3& v)
{
    // This constructor does not initialise the array, so the zeros must be written before the
    // first column is filled.
    SetZero();
    m[0] = v.x;
    m[1] = v.y;
    m[2] = v.z;
    m[3] = 1.0f;
}

void CMatrix4::SetZero()
{
    m.fill(0.0f);
}

void CMatrix4::SetIdentity()
{
    SetZero();
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void CMatrix4::Set(const float values[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
}

CMatrix4 CMatrix4::Multiply(const CMatrix4& a, const CMatrix4& b)
{
    CMatrix4 Result;
    // Accumulation needs zeros, since the default constructor's identity would add 1 to the
    // diagonal.
    Result.SetZero();
    // Each entry is row r of a times column c of b, both read column-major.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                Result.m[c * 4 + r] += a.m[k * 4 + r] * b.m[c * 4 + k];
    return Result;
}

CMatrix4 CMatrix4::RigidInverse() const
{
    float temp[16];
    // Transpose of the rotation block, written as the matrix's rows (kept so by clang-format off).
    // clang-format off
    temp[0] = m[0];  temp[1] = m[4];  temp[2] = m[8];
    temp[4] = m[1];  temp[5] = m[5];  temp[6] = m[9];
    temp[8] = m[2];  temp[9] = m[6];  temp[10] = m[10];
    // clang-format on
    temp[3] = temp[7] = temp[11] = 0.0f;
    const float tx = m[12], ty = m[13], tz = m[14];
    // m[4i] to m[4i+2] is column i of the rotation, which is row i of its transpose, so each entry
    // is minus that row dotted with t. A pure translation (1, 2, 3) gives (-1, -2, -3).
    for (int i = 0; i < 3; ++i)
        temp[12 + i] = -(m[4 * i] * tx + m[4 * i + 1] * ty + m[4 * i + 2] * tz);
    temp[15] = 1.0f;
    return CMatrix4(temp);
}

void CMatrix4::SetRotation(int axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    SetIdentity();
    switch (axis) {
    // clang-format off
    case 0: m[5] = c; m[6] = s; m[9] = -s; m[10] = c; break;
    case 1: m[0] = c; m[2] = -s; m[8] = s; m[10] = c; break;
    // A quarter turn about z has c = 0 and s = 1, so the first column becomes (0, 1, 0) and x
    // turns toward y.
    case 2: m[0] = c; m[1] = s; m[4] = -s; m[5] = c; break;
    // clang-format on
    default: break;
    }
}

void CMatrix4::SetRotationPart(const float values[9])
{
    // clang-format off
    m[0] = values[0]; m[1] = values[1]; m[2] = values[2];
    m[4] = values[3]; m[5] = values[4]; m[6] = values[5];
    m[8] = values[6]; m[9] = values[7]; m[10] = values[8];
    // clang-format on
    m[15] = 1.0f;
}

void CMatrix4::SetTranslation(float x, float y, float z)
{
    SetIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void CMatrix4::SetScaling(float x, float y, float z)
{
    SetIdentity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

void CMatrix4::Transpose()
{
    // Transposing in place would overwrite entries before they are read, so the result goes to a
    // separate buffer first.
    float temp[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            temp[r * 4 + c] = m[c * 4 + r];
    Set(temp);
}

std::optional<CMatrix4::Row> CMatrix4::GetRow(int r) const
{
    if (r < 0 || r > 3)
        return std::nullopt;
    // Entries of one row are four apart in column-major storage.
    return Row{m[r], m[r + 4], m[r + 8], m[r + 12]};
}
