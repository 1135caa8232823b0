// Small double-precision vectors for building content. The generator works in double and rounds to
// the file's floats only when it writes, so shapes come out the same on every run.
#pragma once

#include <cmath>

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double s)
{
    return {a.x * s, a.y * s};
}
inline double Dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
// The z component of the 3D cross product: positive when b turns counter-clockwise from a, for
// example Cross({1, 0}, {0, 1}) = 1.
inline double Cross(Vec2 a, Vec2 b)
{
    return a.x * b.y - a.y * b.x;
}
inline double Length(Vec2 a)
{
    return std::sqrt(Dot(a, a));
}
// Scales to unit length by multiplying with the reciprocal of the length, so (3, 4) becomes (0.6,
// 0.8).
inline Vec2 Normalized(Vec2 a)
{
    return a * (1.0 / Length(a));
}

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed: Cross of the x and y axes gives the z axis, so corners listed counter-clockwise
// seen from above give an upward normal.
inline Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a)
{
    return std::sqrt(Dot(a, a));
}
inline Vec3 Normalized(Vec3 a)
{
    return a * (1.0 / Length(a));
}

// t is not clamped: t = 0 gives a, t = 1 gives b, and t = 2 carries on past b to 2b - a.
inline double Lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}
inline double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
// The cubic 3t² - 2t³ of v's position between the edges, clamped to 0 below e0 and 1 above e1;
// with e0 = 0 and e1 = 1, v = 0.25 gives 0.15625.
inline double SmoothStep(double e0, double e1, double v)
{
    double t = Clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

constexpr double kPi = 3.14159265358979323846;
inline double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}
