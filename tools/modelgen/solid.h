// Solids as lists of flat polygons, the generator's working form, and the triangle mesh they become.
// Owns nothing outside; the 3DS writer reads the finished MeshBuilder.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

struct Corner {
    Vec3 pos;
    Vec2 uv;  // texture coordinate: u to the right, v = 1 at the top of the image
};

// A convex, flat polygon whose corners run counter-clockwise seen from outside the solid.
// Faces that share a point and a smoothing bit shade as one smooth surface.
struct Polygon {
    std::vector<Corner> corners;
    uint32_t smoothing = 0;
};

using Solid = std::vector<Polygon>;

void Translate(Solid& solid, Vec3 offset);
// Scales each axis by a positive factor (which keeps every face's winding).
void Scale(Solid& solid, Vec3 factors);
// Turns about the z axis by a whole number of quarter turns, exactly (no rounding noise).
void TurnAboutZ(Solid& solid, int quarterTurns);
// Turns about an axis through the origin by `radians`, right-handed (keeps every face's winding).
void Turn(Solid& solid, Vec3 axis, double radians);
void Append(Solid& to, const Solid& from);

// Keeps the part of a closed convex solid where Dot(normal, p) <= offset and closes the cut with one
// flat polygon facing +normal, given the texture coordinate `capUv` and the smoothing bits `capSmoothing`.
Solid Clip(const Solid& solid, Vec3 normal, double offset, Vec2 capUv, uint32_t capSmoothing);

// An axis-aligned box with flat faces; texture coordinates are planar projections scaled by uvScale.
Solid Box(Vec3 min, Vec3 max, double uvScale, Vec2 uvOffset);

struct MeshPoint {
    Vec3 pos;
    Vec2 uv;
};

struct MeshFace {
    int points[3];
    uint32_t smoothing;
};

// Indexed triangles as a 3DS mesh stores them. Corners of one solid that agree in position and texture
// coordinate become one point, so smoothing can join the faces around it.
class MeshBuilder {
public:
    void AddSolid(const Solid& solid);

    const std::vector<MeshPoint>& Points() const { return points; }
    const std::vector<MeshFace>& Faces() const { return faces; }

private:
    std::vector<MeshPoint> points;
    std::vector<MeshFace> faces;
};
