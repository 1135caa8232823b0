/*
 * Computes a vector's length and the unit vector derived from it for the scene's three-float
 * vectors.
 */
#include "math/vector3.h"

#include <cmath>

float Length(CVector3 v)
{
    const float xx = v.x * v.x;
    const float yy = v.y * v.y;
    const float zz = v.z * v.z;
    const float sum = static_cast<float>(static_cast<double>(xx) + yy + zz);
    return std::sqrt(sum);
}

CVector3 Normalize(CVector3 v)
{
    return v / Length(v);
}
