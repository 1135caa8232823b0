// Three-float points and directions of the scene. y points up; all arithmetic is single precision,
// except Length, which sums its squares in double.
#pragma once

class CVector3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVector3() = default;
    CVector3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    CVector3 operator+(const CVector3& b) const { return CVector3(x + b.x, y + b.y, z + b.z); }
    CVector3 operator-(const CVector3& b) const { return CVector3(x - b.x, y - b.y, z - b.z); }
    CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
    CVector3 operator/(float s) const { return CVector3(x / s, y / s, z / s); }
};

// Squares rounded to float, summed in double (x, then y, then z), the sum rounded to float, then the root.
float Length(CVector3 v);
// v / Length(v). A zero vector gives IEEE results; callers never pass one.
CVector3 Normalize(CVector3 v);
